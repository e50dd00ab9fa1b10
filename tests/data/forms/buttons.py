#!/usr/bin/env python3
"""Check boxes and a radio group made with pikepdf for the tests of the
button fields, and what qpdf, pdftk and pikepdf read of them.

  buttons.py make FILE              writes the form: check box "tick" (off),
                                    check box "bare" (no AS, no V), radio
                                    group "group" of the buttons A, B, C with
                                    B chosen; every state drawn so that a
                                    render tells the states apart
  buttons.py set FILE OUT NAME S    writes FILE with field NAME in state S
                                    (V and every widget's AS), the reference
                                    of a render
  buttons.py edges FILE             writes a form of the edge cases of check
                                    boxes and radio groups, one field each
                                    (EDGES)
  buttons.py read FILE              one line per field: its name, V as
                                    pikepdf reads it (a name without its
                                    slash, a string in parentheses, "-"
                                    when missing) and
                                    each widget's AS
  buttons.py values FILE            one line per field: its name, the value
                                    of qpdf --json and of pdftk
                                    dump_data_fields_utf8 ("-" when none)
"""
import json
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

def rect(left, bottom):
    return [left, bottom, left + 20, bottom + 20]


# name, field entries, widgets: (AS or None, appearance state names, rectangle)
FORM = [
    ("tick", {"/V": Name.Off}, [("Off", ["Yes", "Off"], rect(20, 20))]),
    ("bare", {}, [(None, ["Yes", "Off"], rect(50, 20))]),
    ("group", {"/Ff": 1 << 15, "/V": Name.B},
     [("Off", ["A", "Off"], rect(80, 20)), ("B", ["B", "Off"], rect(110, 20)), ("Off", ["C", "Off"], rect(140, 20))]),
]

# As FORM, without rectangles: the form gives each field a row.
EDGES = [
    ("onoff", {}, [("Yes", ["Yes", "Off"]), ("Off", ["Yes", "Off"])]),
    ("bare", {}, [(None, ["Yes", "Off"])]),
    ("voff", {"/V": Name.Off}, [("Yes", ["Yes", "Off"])]),
    ("alloff", {}, [("Off", ["Yes", "Off"]), ("Off", ["Yes", "Off"])]),
    ("vstring", {"/V": String("Yes")}, [("Yes", ["Yes", "Off"])]),
    # pdftk reads a state name that is a number as a position in Opt.
    ("accept", {"/V": Name("/0"), "/Opt": Array([String("Accept")])}, [("0", ["0", "Off"])]),
    ("three", {"/V": Name.Yes}, [("Yes", ["Yes", "Off", "No"])]),
    ("own", {"/Ff": 1 << 15, "/V": Name.Off}, [("Off", ["A", "Off"]), ("Off", ["B", "Off"]), ("Off", ["A", "Off"])]),
    ("unison", {"/Ff": (1 << 15) | (1 << 25), "/V": Name.A},
     [("A", ["A", "Off"]), ("Off", ["B", "Off"]), ("A", ["A", "Off"])]),
    ("yesno", {"/Ff": 1 << 15, "/V": Name("/1"), "/Opt": Array([String("Yes"), String("No")])},
     [("Off", ["0", "Off"]), ("1", ["1", "Off"])]),
    ("firstwins", {"/Ff": 1 << 15, "/V": Name.A}, [("B", ["B", "Off"]), ("A", ["A", "Off"])]),
    ("noneon", {"/Ff": 1 << 15, "/V": Name.A}, [("Off", ["A", "Off"]), ("Off", ["B", "Off"])]),
    ("noas", {"/Ff": 1 << 15, "/V": Name.B}, [(None, ["A", "Off"]), (None, ["B", "Off"])]),
]


def form(pdf, content):
    stream = pikepdf.Stream(pdf, content)
    stream.Type, stream.Subtype, stream.BBox = Name.XObject, Name.Form, Array([0, 0, 20, 20])
    return stream


def appearances(pdf, names):
    off = b"0 G 1 w 0.5 0.5 19 19 re S"
    mark = off + b" 0 g 4 4 12 12 re f"
    return Dictionary(N=Dictionary({"/" + name: form(pdf, off if name == "Off" else mark) for name in names}))


def write_form(path, size, fields):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=size)
    page = pdf.pages[0]
    page.obj.Contents = pdf.make_stream(b" ")
    made, annots = [], []
    for name, entries, widgets in fields:
        field = pdf.make_indirect(Dictionary(FT=Name.Btn, T=String(name), Kids=Array()))
        for key, value in entries.items():
            field[key] = value
        for state, names, place in widgets:
            kid = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Parent=field, P=page.obj, F=4,
                                               Rect=Array(place), AP=appearances(pdf, names)))
            if state is not None:
                kid.AS = Name("/" + state)
            field.Kids.append(kid)
            annots.append(kid)
        made.append(field)
    page.obj.Annots = Array(annots)
    pdf.Root.AcroForm = Dictionary(Fields=Array(made))
    pdf.save(path, static_id=True)


def make(path):
    write_form(path, (200, 60), FORM)


def edges(path):
    placed = [(name, entries, [(state, names, rect(20 + 30 * column, 10 + 40 * row))
                               for column, (state, names) in enumerate(widgets)])
              for row, (name, entries, widgets) in enumerate(EDGES)]
    write_form(path, (400, 40 * len(EDGES)), placed)


def set_state(path, out, name, state):
    pdf = pikepdf.open(path)
    for field in pdf.Root.AcroForm.Fields:
        if str(field.T) != name:
            continue
        field.V = Name("/" + state)
        for kid in field.Kids if "/Kids" in field else [field]:
            kid.AS = Name("/" + state) if ("/" + state) in kid.AP.N else Name.Off
    pdf.save(out, static_id=True)


def read(path):
    pdf = pikepdf.open(path)
    for field in pdf.Root.AcroForm.Fields:
        value = field.get("/V")
        value = "-" if value is None else str(value)[1:] if isinstance(value, Name) else "(%s)" % value
        kids = field.Kids if "/Kids" in field else [field]
        states = [str(kid.AS)[1:] if "/AS" in kid else "-" for kid in kids]
        print(str(field.T), value, *states)


def values(path):
    # qpdf exits with 3 for warnings, which hyperref's files give.
    qpdf = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True).stdout)
    found = {}
    for field in qpdf["acroform"]["fields"]:
        value = field.get("value")
        # Names come as "/Yes", text as "u:green".
        text = value[1:] if isinstance(value, str) and value.startswith("/") else value[2:] if value else "-"
        found.setdefault(field["fullname"], [text or "-", "-"])
    name = None
    dump = subprocess.run(["pdftk", path, "dump_data_fields_utf8"], capture_output=True, check=True, text=True)
    for line in dump.stdout.splitlines():
        if line.startswith("FieldName: "):
            name = line[len("FieldName: "):]
        elif line.startswith("FieldValue: ") and name in found:
            found[name][1] = line[len("FieldValue: "):]
    for name, (ours, theirs) in found.items():
        print(name, ours, theirs)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "set":
        set_state(*sys.argv[2:6])
    elif command == "edges":
        edges(sys.argv[2])
    elif command == "read":
        read(sys.argv[2])
    else:
        values(sys.argv[2])

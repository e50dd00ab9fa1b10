#!/usr/bin/env python3
"""Interactive forms and qpdf's view of their fields, for the form-tree tests.

  fields.py make DIR      writes DIR/nested.pdf (pikepdf: sub forms three
                          levels deep, a comb field, a check box with a
                          widget on each of two pages, a radio group, list
                          and combo boxes, a push button, a signature field,
                          a field of unknown type), DIR/widgets.pdf (the
                          form of tests/data/annotation/widgetforms.py) and,
                          when pdflatex is installed, DIR/hyperref.pdf
                          (hyperref's \\TextField, \\CheckBox, \\ChoiceMenu
                          as list, combo, popdown, editable and multi-select
                          box, and \\PushButton)
  fields.py read FILE...  per terminal field that qpdf --json lists, one
                          line of tab-separated fields: file, fully
                          qualified name (UTF-8), the object number of the
                          field's dictionary, its kind, its flags and the
                          pages of its widgets (from 1, joined by commas)

The kind is the field type of ISO 32000-1 12.7.4, from the type and flags
qpdf gives (both inherited): 2 text, 3 comb text, 4 push button, 5 check box,
6 radio group, 7 list box, 8 combo box, 9 a signature or unknown type.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name, String

HERE = os.path.dirname(os.path.abspath(__file__))

# Field flags, bit positions of ISO 32000-1 tables 226, 228 and 230 less one.
MULTILINE, PASSWORD, FILE_SELECT, COMB = 1 << 12, 1 << 13, 1 << 20, 1 << 24
RADIO, PUSHBUTTON, COMBO = 1 << 15, 1 << 16, 1 << 17

# In its unicode mode hyperref encodes the V of a choice field twice (a
# UTF-16 string of a UTF-16 string); without it, V is written as given.
HYPERREF = r"""\documentclass{article}
\usepackage[unicode=false]{hyperref}
\begin{document}
\begin{Form}
\TextField[name=surname,width=4cm]{Surname}\par
\TextField[name=notes,multiline=true,width=4cm,height=2cm]{Notes}\par
\CheckBox[name=subscribe]{Subscribe}\par
\ChoiceMenu[name=colour,combo=true]{Colour}{red,green,blue}\par
\ChoiceMenu[name=size]{Size}{small,large}\par
\ChoiceMenu[name=drink,popdown=true,value=t]{Drink}{Coffee=c,Tea=t}\par
\ChoiceMenu[name=city,combo=true,edit=true,value=Bern]{City}{Basel,Zurich}\par
\ChoiceMenu[name=days,multiselect=true,value={Mon,Wed}]{Days}{Mon,Tue,Wed}\par
\PushButton[name=reset]{Reset}
\end{Form}
\end{document}
"""


def kind(fieldtype, flags, maxlen):
    if fieldtype == "/Btn":
        return 4 if flags & PUSHBUTTON else 6 if flags & RADIO else 5
    if fieldtype == "/Tx":
        comb = flags & COMB and maxlen is not None and not flags & (MULTILINE | PASSWORD | FILE_SELECT)
        return 3 if comb else 2
    if fieldtype == "/Ch":
        return 8 if flags & COMBO else 7
    return 9


def widget(pdf, page, rect, **entries):
    annot = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=rect, P=page.obj,
                                         **entries))
    page.obj.Annots.append(annot)
    return annot


def field(pdf, parent, name, **entries):
    node = pdf.make_indirect(Dictionary(T=String(name), **entries))
    if parent is not None:
        node.Parent = parent
        parent.Kids.append(node)
    return node


def make_nested(path):
    pdf = pikepdf.new()
    for _ in range(2):
        pdf.add_blank_page(page_size=(300, 300))
    first, second = pdf.pages
    for page in pdf.pages:
        page.obj.Annots = Array()
    person = field(pdf, None, "person", Kids=Array())
    name = widget(pdf, first, [10, 10, 100, 30], T=String("name"), FT=Name.Tx, Parent=person)
    person.Kids.append(name)
    address = field(pdf, person, "address", Kids=Array(), Ff=MULTILINE)
    city = field(pdf, address, "city", Kids=Array())
    widget(pdf, first, [10, 40, 100, 60], T=String("code"), FT=Name.Tx, Ff=COMB, MaxLen=5, Parent=city)
    city.Kids.append(first.obj.Annots[-1])
    tick = field(pdf, None, "tick", FT=Name.Btn, Kids=Array(), V=Name.On)
    on = Dictionary(N=Dictionary(On=pdf.make_stream(b""), Off=pdf.make_stream(b"")))
    for page in (first, second):
        tick.Kids.append(widget(pdf, page, [10, 70, 30, 90], Parent=tick, AP=on, AS=Name.On))
    group = field(pdf, None, "group", FT=Name.Btn, Ff=RADIO, Kids=Array(), V=Name.b)
    for state in ("a", "b", "c"):
        states = Dictionary(N=Dictionary({"/" + state: pdf.make_stream(b""), "/Off": pdf.make_stream(b"")}))
        group.Kids.append(widget(pdf, second, [10, 100, 30, 120], Parent=group, AP=states, AS=Name.Off))
    choices = Array([String("one"), String("two")])
    listed = widget(pdf, first, [10, 130, 100, 170], T=String("list"), FT=Name.Ch, Opt=choices)
    combo = widget(pdf, second, [10, 180, 100, 200], T=String("combo"), FT=Name.Ch, Ff=COMBO, Opt=choices)
    push = widget(pdf, first, [10, 210, 100, 230], T=String("push"), FT=Name.Btn, Ff=PUSHBUTTON)
    sig = widget(pdf, second, [0, 0, 0, 0], T=String("sig"), FT=Name.Sig)
    odd = widget(pdf, first, [0, 0, 0, 0], T=String("odd"), FT=Name("/Xyz"))
    pdf.Root.AcroForm = Dictionary(Fields=Array([person, tick, group, listed, combo, push, sig, odd]),
                                   DA=String("/Helv 0 Tf 0 g"))
    pdf.save(path, static_id=True)


def make_hyperref(directory):
    if shutil.which("pdflatex") is None:
        return
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "hyperref.tex"), "w") as source:
            source.write(HYPERREF)
        subprocess.run(["pdflatex", "-interaction=batchmode", "hyperref.tex"], cwd=work,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        built = os.path.join(work, "hyperref.pdf")
        if os.path.exists(built):
            shutil.copy(built, os.path.join(directory, "hyperref.pdf"))


def make(directory):
    os.makedirs(directory, exist_ok=True)
    make_nested(os.path.join(directory, "nested.pdf"))
    subprocess.run([sys.executable, os.path.join(HERE, "..", "annotation", "widgetforms.py"), "make",
                    os.path.join(directory, "widgets.pdf")], check=True)
    make_hyperref(directory)


def terminal_fields(path):
    """qpdf's widgets grouped by the dictionary of their terminal field."""
    output = subprocess.run(["qpdf", "--json", "--json-key=acroform", path], capture_output=True).stdout
    fields = {}
    pdf = pikepdf.open(path)
    for entry in json.loads(output).get("acroform", {}).get("fields", []):
        # A widget kid without a name of its own belongs to its parent, or
        # to the nearest named node above parents without names.
        own = entry["partialname"] == "" and entry["parent"] is not None
        number = int((entry["parent"] if own else entry["object"]).split()[0])
        dictionary = pdf.get_object(number, 0)
        for _ in range(64):
            if not own or "/T" in dictionary or not isinstance(dictionary.get("/Parent"), pikepdf.Dictionary):
                break
            dictionary = dictionary.Parent
        number = dictionary.objgen[0]
        maxlen = dictionary.get("/MaxLen")
        found = fields.setdefault(number, [entry["fullname"], kind(entry["fieldtype"], entry["fieldflags"], maxlen),
                                           entry["fieldflags"], []])
        found[3].append(entry["pageposfrom1"])
    return fields


def read(paths):
    for path in paths:
        try:
            fields = terminal_fields(path)
        except Exception:
            continue
        for number, (name, field_kind, flags, pages) in sorted(fields.items()):
            print("\t".join([path, name, str(number), str(field_kind), str(flags), ",".join(map(str, pages))]))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        read(sys.argv[2:])

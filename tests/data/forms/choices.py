#!/usr/bin/env python3
"""List boxes and combo boxes made with pikepdf for the tests of the choice
fields, and what qpdf, pdftk and pikepdf read of them.

  choices.py edges FILE   writes a form of the edge cases of choice fields,
                          one field merged with its widget each (EDGES)
  choices.py values FILE  per choice field qpdf lists, one line of
                          tab-separated fields: the fully qualified name,
                          qpdf's choices, qpdf's value, pdftk's
                          FieldStateOption, FieldStateOptionDisplay and
                          FieldValue lines; each a list joined by "|", "-"
                          when the reader gives none
  choices.py read FILE    per top-level field, tab-separated: its name and
                          its own Opt, V, I, TI and Ff as pikepdf reads them
                          (strings in parentheses, arrays in brackets, "-"
                          when missing)
"""
import json
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

COMBO, EDIT, MULTISELECT = 1 << 17, 1 << 18, 1 << 21


def strings(*texts):
    return Array([String(text) for text in texts])


PAIR = Array([String("a"), strings("x", "X")])

# name, entries of the field
EDGES = [
    ("vx", {"/Opt": PAIR, "/V": String("x")}),
    ("vdisplay", {"/Opt": PAIR, "/V": String("X")}),
    ("i10", {"/Opt": PAIR, "/V": strings("a", "x"), "/I": Array([1, 0]), "/Ff": MULTISELECT}),
    ("i00", {"/Opt": PAIR, "/V": strings("x", "a"), "/I": Array([0, 0]), "/Ff": MULTISELECT}),
    ("noi", {"/Opt": PAIR, "/V": strings("x", "a"), "/Ff": MULTISELECT}),
    ("i5", {"/Opt": PAIR, "/V": strings("a"), "/I": Array([5])}),
    ("multi", {"/Opt": PAIR, "/V": strings("a", "x"), "/I": Array([0, 1])}),
    ("three", {"/Opt": Array([strings("x", "X", "extra")])}),
    ("top", {"/Opt": strings("p", "q", "r", "s"), "/V": String("r"), "/TI": 2}),
    ("cone", {"/Opt": PAIR, "/V": strings("a"), "/Ff": COMBO}),
    ("cname", {"/Opt": PAIR, "/V": Name("/a"), "/Ff": COMBO}),
    ("free", {"/Opt": PAIR, "/V": String("free"), "/Ff": COMBO | EDIT}),
    ("noedit", {"/Opt": PAIR, "/V": String("x"), "/Ff": COMBO}),
    ("utf", {"/Opt": Array([strings("ü", "Grüße"), String("😀")]), "/V": String("😀"), "/Ff": COMBO}),
]


def edges(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 30 * len(EDGES)))
    page = pdf.pages[0]
    fields = []
    for row, (name, entries) in enumerate(EDGES):
        field = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Ch, T=String(name),
                                             P=page.obj, F=4, Rect=Array([10, 30 * row, 150, 30 * row + 20])))
        for key, value in entries.items():
            field[key] = value
        fields.append(field)
    page.obj.Annots = Array(fields)
    pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DA=String("/Helv 0 Tf 0 g"))
    pdf.save(path, static_id=True)


def joined(texts):
    return "|".join(texts) if texts else "-"


def qpdf_text(value):
    # Text comes as "u:green", names as "/a".
    return value[2:] if value.startswith("u:") else value


def pdftk_fields(path):
    dump = subprocess.run(["pdftk", path, "dump_data_fields_utf8"], capture_output=True, check=True, text=True)
    found = {}
    for block in dump.stdout.split("---\n"):
        lines = {}
        for line in block.splitlines():
            key, _, value = line.partition(": ")
            lines.setdefault(key, []).append(value)
        if "FieldName" in lines:
            found[lines["FieldName"][0]] = lines
    return found


def values(path):
    # qpdf exits with 3 for warnings, which hyperref's files give.
    shown = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", path],
                                      capture_output=True).stdout)
    pdftk = pdftk_fields(path)
    seen = set()
    for field in shown["acroform"]["fields"]:
        name = field["fullname"]
        if field["fieldtype"] != "/Ch" or name in seen:
            continue
        seen.add(name)
        value = field["value"]
        value = [] if value is None else value if isinstance(value, list) else [value]
        theirs = pdftk.get(name, {})
        print("\t".join([name, joined(field["choices"]), joined([qpdf_text(v) for v in value]),
                         joined(theirs.get("FieldStateOption", [])),
                         joined(theirs.get("FieldStateOptionDisplay", [])),
                         joined(theirs.get("FieldValue", []))]))


def shown(value):
    if value is None:
        return "-"
    if isinstance(value, pikepdf.Array):
        return "[" + " ".join(shown(item) for item in value) + "]"
    if isinstance(value, pikepdf.String):
        return "(" + str(value) + ")"
    return str(value)


def read(path):
    with pikepdf.open(path) as pdf:
        for field in pdf.Root.AcroForm.Fields:
            print("\t".join([str(field.T)] + [shown(field.get(key)) for key in ("/Opt", "/V", "/I", "/TI", "/Ff")]))


if __name__ == "__main__":
    {"edges": edges, "values": values, "read": read}[sys.argv[1]](sys.argv[2])

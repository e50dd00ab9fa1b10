#!/usr/bin/env python3
# Makes the seeds of the gtl_fields fuzz target: the form-field copier's
# form (every field kind, sub forms, inherited entries), the split/merge
# forms and the text forms of the form tests, a Kids ring, and a chain of
# sub forms deeper than the form model loads. Needs python3 with pikepdf.
import os
import shutil

import pikepdf
from pikepdf import Array, Dictionary, Name, String

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "tests", "data")
OUT = os.path.join(HERE, "gtl_fields")
os.makedirs(OUT, exist_ok=True)
for folder, name in (("gtl", "fields.bin"), ("splmrgforms", "form.pdf"), ("splmrgforms", "clash.pdf"),
                     ("forms", "inherit.bin"), ("forms", "hyperref-buttons.bin")):
    shutil.copy(os.path.join(DATA, folder, name), os.path.join(OUT, os.path.splitext(name)[0]))


def form(kids_of, widget_parent, name):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    page = pdf.pages[0]
    nodes = kids_of(pdf)
    widget = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, T=String("t"), FT=Name.Tx,
                                          Rect=Array([0, 0, 10, 10]), P=page.obj, Parent=nodes[widget_parent]))
    nodes[widget_parent].Kids.append(widget)
    page.Annots = Array([widget])
    pdf.Root.AcroForm = Dictionary(Fields=Array([nodes[0]]))
    pdf.save(os.path.join(OUT, name), static_id=True)


def ring(pdf):
    top = pdf.make_indirect(Dictionary(T=String("ring"), Kids=Array()))
    back = pdf.make_indirect(Dictionary(T=String("back"), Parent=top, Kids=Array([top])))
    top.Kids.append(back)
    return [top, back]


def chain(pdf):
    nodes = [pdf.make_indirect(Dictionary(T=String("c"), Kids=Array()))]
    for _ in range(1500):
        node = pdf.make_indirect(Dictionary(T=String("c"), Parent=nodes[-1], Kids=Array()))
        nodes[-1].Kids.append(node)
        nodes.append(node)
    return nodes


form(ring, 1, "ring")
form(chain, -1, "chain")

#!/usr/bin/python3
# Makes the files of the destination tests with pikepdf (python3-pikepdf).
# The outputs are committed; the tests need no pikepdf to read them.
#
#   links.pdf    four pages; page 1 has one link per way of naming a page
#                (its Contents says which): Dest arrays into pages 2, 3 and
#                4, GoTo actions, integer page indexes (2 and 2147483647),
#                the string (third) of the Dests name tree, the name /fourth
#                of the catalog's Dests, and a string no table defines; page
#                3 has a link back to page 1
#   rotated.pdf  five pages 612 x 792 with the crop box [12 24 600 780] and
#                Rotate 0, 90, 180, 270 and -90
import os
import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))


def new_pdf(pages):
    pdf = pikepdf.new()
    for index in range(pages):
        pdf.add_blank_page(page_size=(612, 792))
        pdf.pages[-1].obj.Contents = pdf.make_stream(b"0 0 1 rg 100 100 50 50 re f")
    return pdf


def link(pdf, label, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([0, 0, 10, 10]),
                                        Border=Array([0, 0, 0]), Contents=String(label), **entries))


def goto(destination):
    return Dictionary(S=Name.GoTo, D=destination)


def links():
    pdf = new_pdf(4)
    p = [page.obj for page in pdf.pages]
    pdf.Root.Names = Dictionary(Dests=Dictionary(Names=Array([String("third"), Array([p[2], Name.FitH, 400])])))
    pdf.Root.Dests = Dictionary(fourth=Array([p[3], Name.Fit]))
    p[0].Annots = Array([
        link(pdf, "dest-2", Dest=Array([p[1], Name.XYZ, 100, 700, 0])),
        link(pdf, "dest-3", Dest=Array([p[2], Name.FitH, 500])),
        link(pdf, "dest-4", Dest=Array([p[3], Name.Fit])),
        link(pdf, "goto-3", A=goto(Array([p[2], Name.XYZ, None, 600, None]))),
        link(pdf, "index-2", Dest=Array([2, Name.Fit])),
        link(pdf, "goto-index-2", A=goto(Array([2, Name.FitV, 30]))),
        link(pdf, "string-third", Dest=String("third")),
        link(pdf, "name-fourth", Dest=Name.fourth),
        link(pdf, "goto-string-third", A=goto(String("third"))),
        link(pdf, "string-nowhere", Dest=String("nowhere")),
        link(pdf, "index-max", Dest=Array([2147483647, Name.Fit])),
    ])
    p[2].Annots = Array([link(pdf, "dest-1", Dest=Array([p[0], Name.FitR, 10, 20, 30, 40]))])
    pdf.save(os.path.join(here, "links.pdf"), static_id=True)


def rotated():
    pdf = new_pdf(5)
    for page, rotate in zip(pdf.pages, (0, 90, 180, 270, -90)):
        page.obj.CropBox = Array([12, 24, 600, 780])
        page.obj.Rotate = rotate
    pdf.save(os.path.join(here, "rotated.pdf"), static_id=True)


links()
rotated()

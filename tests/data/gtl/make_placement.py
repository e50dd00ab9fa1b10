#!/usr/bin/python3
"""Writes placement.bin: one page of 300 x 300 points whose annotations a
group copy carries and a placement transforms, a PDF file kept as .bin so
that the tests taking every PDF file of the test data leave it alone (the
annotation model keeps neither the widest stamp Rotate nor the line's
missing border style when it stores them). A link with QuadPoints and a
destination to its own page (also the named destination "target"), a text
annotation (NoZoom and NoRotate by its kind), a stamp turned by 270 degrees,
a stamp whose Rotate is the largest 32-bit integer, a text-field widget with
MK R and DA, another without MK, and a line. Each but the link has an
appearance stream that fills its box.

Usage: make_placement.py   (needs python3-pikepdf)
"""
import os

import pikepdf
from pikepdf import Array, Dictionary, Name, String

HERE = os.path.dirname(os.path.abspath(__file__))


def appearance(pdf, width, height, colour):
    return pdf.make_stream(b"%s rg 0 0 %d %d re f" % (colour, width, height), Type=Name.XObject,
                           Subtype=Name.Form, BBox=Array([0, 0, width, height]))


def main():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0]
    page.obj.Contents = pdf.make_stream(b"0.8 g 10 10 280 280 re f")
    ref = page.obj

    def annot(subtype, rect, **entries):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=subtype, Rect=Array(rect), P=ref,
                                            **entries))

    link = annot(Name.Link, [20, 20, 120, 40], QuadPoints=Array([20, 40, 120, 40, 20, 20, 120, 20]),
                 Border=Array([0, 0, 0]), Dest=Array([ref, Name.XYZ, 50, 250, 0]))
    text = annot(Name.Text, [150, 250, 170, 270], Contents=String("note"),
                 AP=Dictionary(N=appearance(pdf, 20, 20, b"1 1 0")))
    stamp = annot(Name.Stamp, [150, 100, 250, 150], Rotate=270, Name=Name.Draft,
                  AP=Dictionary(N=appearance(pdf, 100, 50, b"1 0 0")))
    huge = annot(Name.Stamp, [200, 20, 240, 60], Rotate=2147483647,
                 AP=Dictionary(N=appearance(pdf, 40, 40, b"0 0 1")))
    field = annot(Name.Widget, [20, 200, 120, 220], FT=Name.Tx, T=String("name"), V=String("x"),
                  DA=String("/Helv 10 Tf 0 g"), MK=Dictionary(R=90), F=4,
                  AP=Dictionary(N=appearance(pdf, 100, 20, b"0 1 0")))
    bare = annot(Name.Widget, [20, 160, 120, 180], FT=Name.Tx, T=String("bare"), DA=String("0 g /Helv 12 Tf"),
                 F=4, AP=Dictionary(N=appearance(pdf, 100, 20, b"0 1 1")))
    line = annot(Name.Line, [20, 60, 200, 100], L=Array([20, 60, 200, 100]), C=Array([0, 0, 1]),
                 AP=Dictionary(N=appearance(pdf, 180, 40, b"1 0 1")))
    ref.Annots = Array([link, text, stamp, huge, field, bare, line])
    pdf.Root.AcroForm = Dictionary(Fields=Array([field, bare]), DA=String("/Helv 0 Tf 0 g"),
                                   DR=Dictionary(Font=Dictionary(Helv=pdf.make_indirect(Dictionary(
                                       Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)))))
    pdf.Root.Names = Dictionary(Dests=Dictionary(Names=Array([String("target"),
                                                              Array([ref, Name.XYZ, 50, 250, 0])])))
    pdf.save(os.path.join(HERE, "placement.bin"), static_id=True)


main()

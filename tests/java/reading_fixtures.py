#!/usr/bin/python3
"""Writes the pikepdf pages the Java content-reading test walks.

  reading_fixtures.py OUT    OUT/paths.pdf: paths drawn with m, l, c, v, y,
                             h and re under a transformation, and one that
                             only clips; OUT/elements.pdf: text in two
                             fragments with every text parameter set, an
                             image, an image mask, a form and text in an
                             optional-content group
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

PATHS = b"""
0 0 300 300 re W n
q 1 0 0 1 10 20 cm 2 w
10 10 m 100 10 l 100 50 50 80 10 50 c h S
Q
200 200 50 40 re f
150 100 m 160 130 170 100 v 180 80 190 120 y S
20 250 m 60 250 l 60 290 l 20 290 l b
"""

ELEMENTS = b"""
BT /F1 12 Tf 1 Tc 2 Tw 50 Tz 3 Ts 20 250 Td (Hello) Tj /F1 14 Tf (World) Tj ET
q 40 0 0 30 20 150 cm /Im1 Do Q
q 0 0 1 rg 20 0 0 20 100 150 cm /Mask1 Do Q
q 1 0 0 1 150 150 cm /Fm1 Do Q
/OC /oc1 BDC BT /F1 10 Tf 20 100 Td (Hidden) Tj ET EMC
"""


def page(pdf, content, resources):
    return pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 300, 300]),
                                   Contents=Stream(pdf, content), Resources=resources))


def paths(out):
    pdf = pikepdf.new()
    pdf.pages.append(page(pdf, PATHS, Dictionary()))
    pdf.save(out + "/paths.pdf")


def elements(out):
    pdf = pikepdf.new()
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    image = Stream(pdf, bytes([0, 255, 255, 0]), Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                   ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    mask = Stream(pdf, bytes([0x40, 0x80]), Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                  ImageMask=True, BitsPerComponent=1)
    form = Stream(pdf, b"0 1 0 rg 0 0 30 30 re f", Type=Name.XObject, Subtype=Name.Form,
                  BBox=Array([0, 0, 30, 30]))
    group = pdf.make_indirect(Dictionary(Type=Name.OCG, Name="Versteckt"))
    pdf.Root.OCProperties = Dictionary(OCGs=Array([group]), D=Dictionary(OFF=Array([group])))
    resources = Dictionary(Font=Dictionary(F1=font),
                           XObject=Dictionary(Im1=pdf.make_indirect(image), Mask1=pdf.make_indirect(mask),
                                              Fm1=pdf.make_indirect(form)),
                           Properties=Dictionary(oc1=group))
    pdf.pages.append(page(pdf, ELEMENTS, resources))
    pdf.save(out + "/elements.pdf")


if __name__ == "__main__":
    paths(sys.argv[1])
    elements(sys.argv[1])

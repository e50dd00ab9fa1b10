#!/usr/bin/python3
"""Writes a PDF file with pikepdf (python3-pikepdf) whose pages paint image
XObjects and inline images under transformations: directly, inside a form
with a Matrix, inside a form inside that form, on a page whose media box
does not start at the origin and on a rotated page. Usage: make_forms.py
OUT."""

import sys

from pikepdf import Array, Dictionary, Name, Pdf


def main():
    pdf = Pdf.new()
    image = pdf.make_stream(b"\x00\x40\x80\xff", Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                            BitsPerComponent=8, ColorSpace=Name.DeviceGray)
    inner = pdf.make_stream(b"q 1 0 0 1 3 3 cm 10 0 0 10 0 0 cm /Im1 Do Q", Type=Name.XObject,
                            Subtype=Name.Form, BBox=Array([0, 0, 50, 50]), Matrix=Array([1, 0, 0, 1, 5, 5]),
                            Resources=Dictionary(XObject=Dictionary(Im1=image)))
    outer = pdf.make_stream(b"q 30 0 0 30 0 0 cm /Im1 Do Q /Fm2 Do q 8 0 0 8 40 40 cm "
                            b"BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q",
                            Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 100, 100]),
                            Matrix=Array([0.5, 0, 0, 0.5, 20, 20]),
                            Resources=Dictionary(XObject=Dictionary(Im1=image, Fm2=inner)))
    resources = Dictionary(XObject=Dictionary(Im1=image, Fm1=outer))
    pages = [
        (b"q 2 0 0 2 10 10 cm /Im1 Do Q /Fm1 Do", [0, 0, 200, 100], 0),
        (b"q 50 0 0 50 30 40 cm /Im1 Do Q /Fm1 Do", [10, 20, 110, 220], 0),
        (b"q 40 0 0 20 30 10 cm /Im1 Do Q /Fm1 Do", [0, 0, 200, 100], 90),
    ]
    for content, box, rotate in pages:
        pdf.add_blank_page()
        page = pdf.pages[-1]
        page.MediaBox = Array(box)
        page.Rotate = rotate
        page.Resources = resources
        page.Contents = pdf.make_stream(content)
    pdf.save(sys.argv[1], static_id=True)


main()

#!/usr/bin/python3
"""Writes a file of pages with hidden and visible optional content, for the
tests of the content copiers: each kind of painting (filled and stroked
paths, clipping, text, an inline image, an image and a form XObject, a
shading) inside marked content of a hidden group, of a visible group, of a
membership dictionary of the hidden group and nested in both, and XObjects that carry a hidden
group of their own.

Usage: make_optional.py OUTPUT.pdf   (needs python3-pikepdf)
"""

import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

PAINTING = (b"0.8 0 0 rg 10 10 30 30 re f 0 0 1 RG 3 w 10 50 m 40 80 l S "
            b"q 50 10 30 30 re W n 0 1 0 rg 40 0 60 60 re f Q "
            b"BT /F 14 Tf 90 20 Td (Text) Tj [(T) 120 (J)] TJ ET "
            b"q 20 0 0 20 150 10 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\x80\xc0\xff EI Q "
            b"q 20 0 0 20 150 50 cm /Im Do Q /Fm Do "
            b"q 200 10 40 40 re W n /Sh sh Q")


def main(output):
    pdf = pikepdf.new()
    hidden = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("hidden")))
    shown = pdf.make_indirect(Dictionary(Type=Name.OCG, Name=String("shown")))
    # Hidden by its one group; mutool applies every policy as AnyOn.
    either = pdf.make_indirect(Dictionary(Type=Name.OCMD, OCGs=Array([hidden]), P=Name.AnyOn))
    pdf.Root.OCProperties = Dictionary(OCGs=Array([hidden, shown]), D=Dictionary(OFF=Array([hidden])))
    image = pdf.make_stream(b"\x20\x90\xe0\x40", Type=Name.XObject, Subtype=Name.Image, Width=2, Height=2,
                            ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    hidden_image = pdf.make_stream(b"\x00", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                                   ColorSpace=Name.DeviceGray, BitsPerComponent=8, OC=hidden)
    form = pdf.make_stream(b"0 0 0.6 rg 250 60 20 20 re f", Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 300, 100])
    hidden_form = pdf.make_stream(b"1 0 1 rg 0 0 300 100 re f", Type=Name.XObject, Subtype=Name.Form,
                                  BBox=[0, 0, 300, 100], OC=hidden)
    shading = Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[200, 0, 240, 0],
                         Function=Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 1, 0], C1=[0, 0.5, 1], N=1))
    resources = Dictionary(
        Font=Dictionary(F=Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)),
        XObject=Dictionary(Im=image, Fm=form, Hi=hidden_image, Hf=hidden_form),
        Shading=Dictionary(Sh=shading),
        Properties=Dictionary(H=hidden, S=shown, E=either))
    pages = [
        b"/OC /H BDC " + PAINTING + b" EMC",
        b"/OC /S BDC " + PAINTING + b" EMC",
        b"/OC /E BDC " + PAINTING + b" EMC",
        b"/OC /S BDC /OC /H BDC " + PAINTING + b" EMC 0 0 0 rg 260 10 20 20 re f EMC",
        PAINTING + b" q 20 0 0 20 260 10 cm /Hi Do Q /Hf Do",
    ]
    for content in pages:
        page = Dictionary(Type=Name.Page, MediaBox=[0, 0, 300, 100], Contents=pdf.make_stream(content),
                          Resources=resources)
        pdf.pages.append(pikepdf.Page(page))
    pdf.save(output, static_id=True)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Makes mends.pdf: pages whose content holds values that readers take in
their stride, each followed by painting that must still be read (needs
python3-pikepdf; the output is committed):

  1  3 J, 150 i, 8 Tr, -1 w, a missing colour space and BX /Foo 1 2 I EX
     before four squares (no text: mupdf shows none in mode 8);
  2  a missing pattern for scn, a graphics state whose Font is unknown and
     I outside a compatibility section, before squares and text;
  3  a string of three bytes in a font of two-byte codes (Identity-H),
     then more text after it.

    make_mends.py OUTPUT.pdf
"""

import sys

import pikepdf

SQUARES = b"1 0 0 rg 10 10 40 40 re f 0 1 0 rg 60 10 40 40 re f 0 0 1 rg 10 60 40 40 re f 0.5 g 60 60 40 40 re f\n"
TEXT = b"BT /F1 12 Tf 10 120 Td (after) Tj ET\n"
PAGES = [
    b"3 J 150 i 8 Tr -1 w /Missing cs BX /Foo 1 2 I EX 0 0 m 100 100 l S\n" + SQUARES,
    b"/Pattern cs /Missing scn 0 0 5 5 re f /Bad gs 1 2 I 0 0 m 100 0 l S\n" + SQUARES + TEXT,
    b"BT /F0 12 Tf 10 140 Td <000100> Tj <0002> Tj ET\n" + SQUARES + TEXT,
]


def main():
    pdf = pikepdf.new()
    helvetica = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Name.WinAnsiEncoding))
    descendant = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name.Helvetica,
        CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
        DW=1000, W=pikepdf.Array([1, pikepdf.Array([500, 600])]),
        FontDescriptor=pikepdf.Dictionary(
            Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name.Helvetica, Flags=32,
            FontBBox=pikepdf.Array([0, -200, 1000, 900]), ItalicAngle=0, Ascent=800, Descent=-200,
            CapHeight=700, StemV=80)))
    composite = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=pikepdf.Array([descendant])))
    resources = pikepdf.Dictionary(
        Font=pikepdf.Dictionary(F1=helvetica, F0=composite),
        ExtGState=pikepdf.Dictionary(Bad=pikepdf.Dictionary(Font=pikepdf.Array([pikepdf.Name.Nope, 12]))))
    for content in PAGES:
        page = pdf.add_blank_page(page_size=(200, 200))
        page.obj.Resources = resources
        page.obj.Contents = pdf.make_stream(content)
    pdf.save(sys.argv[1], static_id=True)


if __name__ == "__main__":
    main()

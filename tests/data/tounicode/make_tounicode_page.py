#!/usr/bin/python3
"""Writes a one-page PDF with pikepdf whose text is shown in a font that
takes the given ToUnicode CMap program:

    make_tounicode_page.py KIND CMAP CODES OUTPUT

KIND is "simple" (Helvetica, one-byte codes), "cid" (a Type 0 font,
Identity-H, two-byte codes) or "mixed" (a Type 0 font whose embedded CMap
reads codes 00 to 7F as one byte and 8100 to 84FF as two, each code its own
CID: mutool keys the map by CID within the encoding's code space); CODES is
the shown string in hexadecimal. No font program is
embedded: the text extractors read the ToUnicode map alone.
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

MIXED_ENCODING = b"""/CIDInit /ProcSet findresource begin
12 dict begin
begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def
/CMapName /Mixed-H def
/CMapType 1 def
2 begincodespacerange
<00> <7F>
<8100> <84FF>
endcodespacerange
2 begincidrange
<00> <7F> 0
<8100> <84FF> 33024
endcidrange
endcmap
CMapName currentdict /CMap defineresource pop
end
end
"""


def type0_font(pdf, encoding):
    descendant = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/Fixture"),
                            CIDSystemInfo=Dictionary(Registry=pikepdf.String("Adobe"),
                                                     Ordering=pikepdf.String("Identity"), Supplement=0),
                            DW=600,
                            FontDescriptor=pdf.make_indirect(Dictionary(
                                Type=Name.FontDescriptor, FontName=Name("/Fixture"), Flags=4,
                                FontBBox=Array([0, -200, 1000, 800]), ItalicAngle=0, Ascent=800,
                                Descent=-200, CapHeight=700, StemV=80)))
    return Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/Fixture"), Encoding=encoding,
                      DescendantFonts=Array([pdf.make_indirect(descendant)]))


def main():
    kind, cmap_path, codes, output = sys.argv[1:5]
    pdf = pikepdf.new()
    with open(cmap_path, "rb") as cmap:
        to_unicode = pdf.make_stream(cmap.read())
    if kind == "simple":
        font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    elif kind == "cid":
        font = type0_font(pdf, Name("/Identity-H"))
    else:
        encoding = pdf.make_stream(MIXED_ENCODING)
        encoding.Type = Name.CMap
        encoding.CMapName = Name("/Mixed-H")
        encoding.CIDSystemInfo = Dictionary(Registry=pikepdf.String("Adobe"),
                                            Ordering=pikepdf.String("Identity"), Supplement=0)
        font = type0_font(pdf, encoding)
    font.ToUnicode = to_unicode
    content = b"BT /F1 12 Tf 72 720 Td <" + codes.encode() + b"> Tj ET"
    page = pdf.add_blank_page(page_size=(612, 792))
    page.Resources = Dictionary(Font=Dictionary(F1=pdf.make_indirect(font)))
    page.Contents = pdf.make_stream(content)
    pdf.save(output, static_id=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes a one-page PDF whose font, read back from the file, maps a
character to glyph 0, with pikepdf (python3-pikepdf) and fontTools.

Usage: make_notdef_font.py TTF OUT. The page's resources hold /F1: a Type 0
font in Identity-H over DejaVu Sans embedded as a CIDFontType2 with an
identity CIDToGIDMap. Its ToUnicode map gives the glyphs of A and B their
letters and glyph 0 the letter Z, and nothing else: no bullet, space or
question mark to replace a character with. The collection is not one a
reader knows, so no character finds a CID but through that map. The page's
content is empty. Prints the glyph numbers of A and B and the advances (in
thousandths) of glyph 0, A and B.
"""
import sys

import pikepdf
from fontTools.ttLib import TTFont


def main():
    ttf_path, out = sys.argv[1:3]
    ttf = TTFont(ttf_path)
    cmap = ttf.getBestCmap()
    upm = ttf["head"].unitsPerEm
    glyph_ids = {name: ttf.getGlyphID(name) for name in ttf.getGlyphOrder()}
    a, b = glyph_ids[cmap[ord("A")]], glyph_ids[cmap[ord("B")]]

    def width(gid):
        return round(ttf["hmtx"][ttf.getGlyphName(gid)][0] * 1000 / upm)

    pdf = pikepdf.new()
    program = pdf.make_stream(open(ttf_path, "rb").read())
    descriptor = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/DejaVuSans"), Flags=32,
        FontBBox=[-1021, -463, 1793, 1232], ItalicAngle=0, Ascent=928, Descent=-236,
        CapHeight=729, StemV=80, FontFile2=program))
    cidfont = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/DejaVuSans"),
        CIDSystemInfo=pikepdf.Dictionary(Registry="Test", Ordering="Custom", Supplement=0),
        FontDescriptor=descriptor, CIDToGIDMap=pikepdf.Name.Identity, DW=1000,
        W=[0, [width(0)], a, [width(a)], b, [width(b)]]))
    cmap_text = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 "/CMapName /Test def 1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                 "3 beginbfchar <0000> <005A> <%04X> <0041> <%04X> <0042> endbfchar\n"
                 "endcmap CMapName currentdict /CMap defineresource pop end end\n" % (a, b))
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/DejaVuSans"),
        Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[cidfont],
        ToUnicode=pdf.make_stream(cmap_text.encode())))
    page = pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
        Contents=pdf.make_stream(b"")))
    pdf.pages.append(page)
    pdf.save(out, static_id=True)
    print(a, b, width(0), width(a), width(b))


main()

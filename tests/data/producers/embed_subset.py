#!/usr/bin/python3
"""Writes a one-page PDF file that shows TEXT in a TrueType subset (made by
hb-subset) embedded as a CID-keyed font with Identity-H under the name
ABCDEF+NAME, its codes the subset's glyph numbers (printed), without ToUnicode map:

    embed_subset.py SUBSET.ttf NAME "TEXT" OUT.pdf
"""

import sys

import pikepdf
from fontTools.ttLib import TTFont

subset, name, text, out = sys.argv[1:5]
cmap = TTFont(subset).getBestCmap()
gids = [TTFont(subset).getGlyphID(cmap[ord(c)]) for c in text]
codes = "".join("%04X" % gid for gid in gids)

pdf = pikepdf.new()
program = pikepdf.Stream(pdf, open(subset, "rb").read())
descriptor = pikepdf.Dictionary(Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/ABCDEF+" + name),
                                Flags=4, FontBBox=[0, -200, 1000, 900], ItalicAngle=0, Ascent=900,
                                Descent=-200, CapHeight=700, StemV=80, FontFile2=program)
cid_font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2,
                              BaseFont=pikepdf.Name("/ABCDEF+" + name),
                              CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
                              FontDescriptor=descriptor, CIDToGIDMap=pikepdf.Name.Identity, DW=600)
font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0,
                          BaseFont=pikepdf.Name("/ABCDEF+" + name), Encoding=pikepdf.Name("/Identity-H"),
                          DescendantFonts=[pdf.make_indirect(cid_font)])
content = pikepdf.Stream(pdf, ("BT /F1 12 Tf 10 10 Td <%s> Tj ET" % codes).encode())
page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 50], Contents=content,
                                       Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))))
pdf.pages.append(page)
pdf.save(out)
print(" ".join(str(gid) for gid in gids))

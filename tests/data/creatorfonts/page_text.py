#!/usr/bin/python3
"""Tells how a text is shown in a font, from the font's character map as
fontTools (Debian package python3-fonttools) reads it, for the content
streams of the creating document's font tests.

    page_text.py FONT FACE MODE TEXT

FONT is a font file, FACE the PostScript name of the face of a collection
("-" for the first), MODE "gid" (two-byte codes that are glyph numbers) or
"winansi" (one-byte codes of Windows code page 1252), TEXT in UTF-8. Prints
"codes" and the codes in hexadecimal, then one line "width CODE WIDTH" per
character: the code and the advance of its glyph in thousandths of an em,
hmtx advance x 1000 / unitsPerEm rounded half up; then "glyphs" and the
glyph count of the face. Prints "missing" when the font maps a character to
no glyph. A Type 1 font (".t1") is measured by the metrics file beside it
(".afm"), its glyphs named by the glyph list.
"""
import math
import sys

from fontTools import afmLib, agl
from fontTools.ttLib import TTCollection, TTFont


def face(path, name):
    if not path.lower().endswith((".ttc", ".otc")):
        return TTFont(path)
    fonts = TTCollection(path).fonts
    if name == "-":
        return fonts[0]
    for font in fonts:
        if font["name"].getDebugName(6) == name:
            return font
    sys.exit("no face " + name)


def type1(path, text):
    metrics = afmLib.AFM(path[:-3] + ".afm")
    codes, widths = [], []
    for char in text:
        glyph = agl.UV2AGL.get(ord(char))
        if glyph is None or not metrics.has_char(glyph):
            print("missing")
            return
        code = char.encode("cp1252")[0]
        codes.append("%02X" % code)
        widths.append((code, metrics[glyph][1]))
    print("codes " + "".join(codes))
    for code, width in widths:
        print("width %d %d" % (code, width))
    print("glyphs %d" % len(metrics.chars()))


def main():
    path, name, mode, text = sys.argv[1:5]
    if path.endswith(".t1"):
        type1(path, text)
        return
    font = face(path, name)
    cmap = font.getBestCmap()
    order = font.getGlyphOrder()
    scale = 1000.0 / font["head"].unitsPerEm
    codes, widths = [], []
    for char in text:
        glyph = cmap.get(ord(char))
        if glyph is None:
            print("missing")
            return
        code = order.index(glyph) if mode == "gid" else char.encode("cp1252")[0]
        codes.append(("%04X" if mode == "gid" else "%02X") % code)
        widths.append((code, math.floor(font["hmtx"][glyph][0] * scale + 0.5)))
    print("codes " + "".join(codes))
    for code, width in widths:
        print("width %d %d" % (code, width))
    print("glyphs %d" % len(order))


main()

#!/usr/bin/python3
"""Writes a TrueType font whose character map points past its glyph count,
for the tests of fonts a document describes without embedding them.

    broken_cmap.py OUT

fontTools (Debian package python3-fonttools) builds the font "BrokenCmapSans"
with the glyphs .notdef (advance 500), A (600) and B (700), A and B mapped
from their characters; then maxp's glyph count is set to 2, so that the map
gives B a glyph index at the count.
"""
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def main():
    out = sys.argv[1]
    builder = FontBuilder(1000, isTTF=True)
    order = [".notdef", "A", "B"]
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x41: "A", 0x42: "B"})
    empty = TTGlyphPen(None).glyph()
    builder.setupGlyf({name: empty for name in order})
    builder.setupHorizontalMetrics({".notdef": (500, 0), "A": (600, 0), "B": (700, 0)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Broken Cmap Sans", "styleName": "Regular",
                            "psName": "BrokenCmapSans"})
    builder.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    builder.setupPost()
    builder.save(out)
    data = bytearray(open(out, "rb").read())
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"maxp":
            data[offset + 4:offset + 6] = struct.pack(">H", 2)
    open(out, "wb").write(data)


main()

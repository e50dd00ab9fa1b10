#!/usr/bin/python3
"""Writes the small TrueType font of the subsetting, duplication and merging
tests with fontTools (Debian package python3-fonttools):

subset-composites.ttf: ten glyphs, boxes of different heights but for
- 6 "Adieresis", a composite of A (2) and dieresis (5), A shifted;
- 7 "fixture.pair", a composite of Adieresis (6) and B (3), so composites
  nest;
- 9 "fixture.ring", a composite of C (4) alone, which the tests point at
  other glyphs to make cycles;
with a (3,1) format-4, a (1,0) format-0 and a (0,3) format-6 character
map, vertical metrics, and a post table of version 2.0 whose stored names
are "fixture.pair", "fixture.box" (glyph 8) and "fixture.ring".
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHS = [".notdef", "space", "A", "B", "C", "dieresis", "Adieresis", "fixture.pair", "fixture.box",
          "fixture.ring"]
COMPOSITES = {
    "Adieresis": [("A", (0, 0)), ("dieresis", (40, 700))],
    "fixture.pair": [("Adieresis", (0, 0)), ("B", (600, 0))],
    "fixture.ring": [("C", (0, 0))],
}
UNICODE = {"space": 0x20, "A": 0x41, "B": 0x42, "C": 0x43, "dieresis": 0xA8, "Adieresis": 0xC4,
           "fixture.pair": 0xE000, "fixture.box": 0xE001, "fixture.ring": 0xE002}
MAC_ROMAN = {"space": 0x20, "A": 0x41, "B": 0x42, "C": 0x43, "dieresis": 0xAC, "Adieresis": 0x80}


def subtable(form, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(form)
    table.platformID = platform
    table.platEncID = encoding
    table.language = 0
    table.cmap = mapping
    return table


def box(i):
    pen = TTGlyphPen(None)
    pen.moveTo((10, 0))
    pen.lineTo((10, 100 + 37 * i))
    pen.lineTo((300 + 11 * i, 100 + 37 * i))
    pen.lineTo((300 + 11 * i, 0))
    pen.closePath()
    return pen.glyph()


def composite(parts, glyphs):
    pen = TTGlyphPen(glyphs)
    for name, offset in parts:
        pen.addComponent(name, (1, 0, 0, 1, offset[0], offset[1]))
    return pen.glyph()


def main():
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(GLYPHS)
    builder.setupCharacterMap({})
    glyphs = {}
    for i, name in enumerate(GLYPHS):
        if name not in COMPOSITES:
            glyphs[name] = box(i)
    for name in GLYPHS:
        if name in COMPOSITES:
            glyphs[name] = composite(COMPOSITES[name], glyphs)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (500 + 7 * i, 10) for i, name in enumerate(GLYPHS)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupVerticalMetrics({name: (1000, 100 + i) for i, name in enumerate(GLYPHS)})
    builder.setupVerticalHeader(ascent=500, descent=-500)
    builder.setupNameTable({"familyName": "Subset Fixture", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost(keepGlyphNames=True)
    builder.font["cmap"].tables = [
        subtable(4, 3, 1, {code: name for name, code in UNICODE.items()}),
        subtable(0, 1, 0, {code: name for name, code in MAC_ROMAN.items()}),
        subtable(6, 0, 3, {0x41: "A", 0x42: "B", 0x43: "C", 0x44: "Adieresis"}),
    ]
    builder.font.save(os.path.join(HERE, "subset-composites.ttf"))


if __name__ == "__main__":
    main()

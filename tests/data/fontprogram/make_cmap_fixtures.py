#!/usr/bin/python3
"""Writes the small TrueType fonts of the font-program map tests with
fontTools (Debian package python3-fonttools). Each has eight box glyphs
named in a post table of version 2.0 and one kind of character map:

- cmap-format0-mac.ttf: (1,0) format 0, Mac OS Roman codes;
- cmap-format2-windows.ttf: (3,1) format 2, one-byte and two-byte codes;
- cmap-format4-unicode.ttf: (3,1) format 4, with a glyph reached by two
  codes (U+0041 and U+00C0), U+20AC, and a glyph reached by the control
  code U+0001 and by U+004B (the decomposition of U+212A);
- cmap-format4-symbol.ttf: (3,0) format 4 over 0xF020 to 0xF07E;
- cmap-format6-unicode.ttf: (3,1) format 6 from U+0040;
- cmap-unicode-and-symbol.ttf: (3,1) format 4 mapping U+0041 only, and
  (3,0) format 4 mapping 0xF041 and 0xF042;
- cmap-format12-only.ttf: (3,10) format 12 only;
- cmap-post3-unicode.ttf: (3,1) format 4 with a post table of version 3.0
  (no glyph names).
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))
# The last name is in no glyph list.
GLYPHS = [".notdef", "space", "A", "B", "Euro", "one", "uniE001", "fixture.alt"]


def subtable(form, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(form)
    table.platformID = platform
    table.platEncID = encoding
    table.language = 0
    table.cmap = mapping
    return table


def build(name, subtables, post_format=2.0):
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(GLYPHS)
    builder.setupCharacterMap({})
    glyphs = {}
    for i, glyph in enumerate(GLYPHS):
        pen = TTGlyphPen(None)
        pen.moveTo((10, 0))
        pen.lineTo((10, 100 + 10 * i))
        pen.lineTo((300, 100 + 10 * i))
        pen.lineTo((300, 0))
        pen.closePath()
        glyphs[glyph] = pen.glyph()
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({glyph: (500 + i, 10) for i, glyph in enumerate(GLYPHS)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Cmap Fixture", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost(keepGlyphNames=post_format == 2.0)
    builder.font["cmap"].tables = subtables
    builder.font.save(os.path.join(HERE, name))


def main():
    unicode = {0x20: "space", 0x41: "A", 0x42: "B", 0xC0: "A", 0x20AC: "Euro", 0x31: "one",
               0xE001: "uniE001", 0x01: "fixture.alt", 0x4B: "fixture.alt"}
    build("cmap-format0-mac.ttf",
          [subtable(0, 1, 0, {0x20: "space", 0x41: "A", 0x42: "B", 0xDB: "Euro", 0x31: "one"})])
    build("cmap-format2-windows.ttf",
          [subtable(2, 3, 1, {0x20: "space", 0x41: "A", 0x8141: "B", 0x8142: "Euro", 0x31: "one"})])
    build("cmap-format4-unicode.ttf", [subtable(4, 3, 1, unicode)])
    build("cmap-format4-symbol.ttf",
          [subtable(4, 3, 0, {0xF020: "space", 0xF041: "A", 0xF042: "B", 0xF031: "one", 0xF07E: "fixture.alt"})])
    build("cmap-format6-unicode.ttf",
          [subtable(6, 3, 1, {0x40 + i: name for i, name in enumerate(["one", "A", "B", "Euro"])})])
    build("cmap-unicode-and-symbol.ttf",
          [subtable(4, 3, 0, {0xF041: "B", 0xF042: "Euro"}), subtable(4, 3, 1, {0x41: "A"})])
    build("cmap-format12-only.ttf", [subtable(12, 3, 10, {0x1F600: "A", 0x1F601: "B"})])
    build("cmap-post3-unicode.ttf", [subtable(4, 3, 1, unicode)], post_format=3.0)


if __name__ == "__main__":
    main()

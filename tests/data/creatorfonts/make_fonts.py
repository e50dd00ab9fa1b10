#!/usr/bin/python3
"""Writes the small fonts of the creating document's font tests with fontTools
(Debian package python3-fonttools):

- widths-3.ttf: glyphs .notdef, a, b advancing 500, 600, 500 (units of 1000
  per em), mapped from U+0061 and U+0062;
- widths-5.ttf: glyphs .notdef, a, b, c, d advancing 500, 600, 600, 500, 700,
  mapped from U+0061 to U+0064;
- equal.ttf: three glyphs all advancing 500;
- spaced.ttf and zerospace.ttf: glyphs .notdef, space (advancing 250, and 0
  in the latter, without outline), A to F advancing 600 to 650 by 10, mapped
  from U+0020 and U+0041 to U+0046;
- glyphs48.ttf: 48 glyphs, .notdef and g1 to g47 advancing 500, glyph g
  mapped from U+0040 + g, so that glyphs {0, 1} and {0, 25} give one subset
  tag;
- nocmap.ttf: the widths of widths-3.ttf, its glyphs named qqone and qqtwo
  (names of no Unicode value), without character map;
- symbol.ttf: the glyphs of widths-3.ttf mapped only by a symbolic (3,0)
  subtable from 0xF061 and 0xF062;
- bare.cff: the CFF table of a name-keyed OpenType font of the glyphs
  .notdef, a and b, as a file of its own;
- codepages.ttf: glyphs .notdef, space, A, Sacute, Tcaron, alpha, a
  Cyrillic a and beta advancing 500, 250, 600, 640, 650, 610, 620 and 630,
  mapped from U+0020, U+0041, U+015A, U+0164, U+03B1, U+0430 and U+03B2,
  serving code pages 1252, 1250, 1251, 1253 and 936 by its OS/2 table;
- brokencmap.ttf: codepages.ttf with the Cyrillic a and beta glyphs renamed
  and U+0430 and U+03B2 mapped to glyphs 201 and 200, which it does not
  have.
"""
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))


def box(pen, width):
    pen.moveTo((50, 0))
    pen.lineTo((50, 700))
    pen.lineTo((width - 50, 700))
    pen.lineTo((width - 50, 0))
    pen.closePath()


# A fixed date (1 January 2024 in seconds since 1904), so that the script
# writes the same files each time.
FIXED_DATE = 3786825600


def names(builder, family):
    builder.updateHead(created=FIXED_DATE, modified=FIXED_DATE)
    builder.font.recalcTimestamp = False
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=800, usWinAscent=800, usWinDescent=200)
    builder.setupPost()


def truetype(path, family, advances, glyphs=None, cmap=None, code_pages=None):
    glyphs = glyphs or [".notdef"] + [chr(ord("a") + i) for i in range(len(advances) - 1)]
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(glyphs)
    builder.setupCharacterMap(cmap if cmap is not None else {ord(name): name for name in glyphs[1:]})
    outlines = {}
    for name, advance in zip(glyphs, advances):
        pen = TTGlyphPen(None)
        if name != "space":
            box(pen, max(advance, 200))
        outlines[name] = pen.glyph()
    builder.setupGlyf(outlines)
    builder.setupHorizontalMetrics({name: (advance, 50) for name, advance in zip(glyphs, advances)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    names(builder, family)
    if code_pages is not None:
        builder.font["OS/2"].ulCodePageRange1 = code_pages
    builder.save(os.path.join(HERE, path))


def bare_cff(path):
    glyphs = [".notdef", "a", "b"]
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(glyphs)
    builder.setupCharacterMap({0x61: "a", 0x62: "b"})
    strings = {}
    for name in glyphs:
        pen = T2CharStringPen(600, None)
        box(pen, 600)
        strings[name] = pen.getCharString()
    builder.setupCFF("BareCFF", {"FullName": "BareCFF"}, strings, {})
    builder.setupHorizontalMetrics({name: (600, 50) for name in glyphs})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    names(builder, "BareCFF")
    font = builder.font
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(font.getTableData("CFF "))


truetype("widths-3.ttf", "WidthsThree", [500, 600, 500])
truetype("widths-5.ttf", "WidthsFive", [500, 600, 600, 500, 700])
truetype("equal.ttf", "EqualWidths", [500, 500, 500])
bare_cff("bare.cff")
SPACED = [".notdef", "space"] + list("ABCDEF")
SPACED_CMAP = {0x20: "space", **{ord(name): name for name in "ABCDEF"}}
truetype("spaced.ttf", "Spaced", [500, 250] + list(range(600, 660, 10)), SPACED, SPACED_CMAP)
truetype("zerospace.ttf", "ZeroSpace", [500, 0] + list(range(600, 660, 10)), SPACED, SPACED_CMAP)
truetype("nocmap.ttf", "NoMap", [500, 600, 500], [".notdef", "qqone", "qqtwo"], {})
symbol = TTFont(os.path.join(HERE, "widths-3.ttf"))
subtable = CmapSubtable.newSubtable(4)
subtable.platformID, subtable.platEncID, subtable.language = 3, 0, 0
subtable.cmap = {0xF061: "a", 0xF062: "b"}
symbol["cmap"].tables = [subtable]
symbol["name"].setName("Symbolic", 1, 3, 1, 0x409)
symbol["name"].setName("Symbolic-Regular", 6, 3, 1, 0x409)
symbol.save(os.path.join(HERE, "symbol.ttf"))
MANY = [".notdef"] + ["g%d" % g for g in range(1, 48)]
truetype("glyphs48.ttf", "FortyEight", [500] * 48, MANY, {0x40 + g: "g%d" % g for g in range(1, 48)})
CODE_PAGE_WIDTHS = [500, 250, 600, 640, 650, 610, 620, 630]
CODE_PAGE_BITS = 0x4000F  # 1252, 1250, 1251, 1253 and 936
CODE_PAGE_GLYPHS = [".notdef", "space", "A", "Sacute", "Tcaron", "alpha", "acyr", "beta"]
CODE_PAGE_CMAP = {0x20: "space", 0x41: "A", 0x15A: "Sacute", 0x164: "Tcaron", 0x3B1: "alpha"}
truetype("codepages.ttf", "CodePages", CODE_PAGE_WIDTHS, CODE_PAGE_GLYPHS,
         {**CODE_PAGE_CMAP, 0x430: "acyr", 0x3B2: "beta"}, CODE_PAGE_BITS)
# fontTools writes a name "glyphNNNNN" of no glyph as glyph number NNNNN.
truetype("brokencmap.ttf", "BrokenMap", CODE_PAGE_WIDTHS, CODE_PAGE_GLYPHS[:6] + ["qqone", "qqtwo"],
         {**CODE_PAGE_CMAP, 0x430: "glyph00201", 0x3B2: "glyph00200"}, CODE_PAGE_BITS)

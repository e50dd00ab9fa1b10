#!/usr/bin/python3
"""Writes the small fonts of the font tests with fontTools (Debian package
python3-fonttools), each showing one thing the reader and writer must keep:

- post-empty-last-names.ttf: a post table of version 2.0 whose last own
  names are empty and still used by glyphs;
- cmap-formats-4-12-14.ttf: cmap subtables of formats 4 (3, 1), 12 (3, 10)
  and 14 (0, 5), the last two reaching above U+FFFF (format 12 maps what
  format 4 maps, and more);
- cmap-format-12-only.ttf: one cmap subtable of format 12, mapping only
  codes above U+FFFF;
- name-iso.ttf: name records of platform 2 in encodings 0 (ASCII),
  1 (UTF-16) and 2 (ISO 8859-1) beside the Windows ones;
- cff.otf: a font of CFF outlines (sfnt version 'OTTO');
- right-of-origin.ttf: glyphs that all lie right of and above the origin.

cff.otf is also kept as tests/data/fuzz/ttf/cff-font-written-as-truetype.
"""
import os
import shutil
import struct

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable
from fontTools.ttLib.tables._n_a_m_e import NameRecord

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHS = [".notdef", "a", "b", "c"]


def box(pen, x0, y0, x1, y1):
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()


def truetype(origin=0):
    """Four box glyphs starting origin units right of and above the origin."""
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(GLYPHS)
    builder.setupCharacterMap({0x61: "a", 0x62: "b", 0x63: "c"})
    glyphs = {}
    for i, name in enumerate(GLYPHS):
        pen = TTGlyphPen(None)
        box(pen, origin + 10 * i, origin, origin + 300 + 10 * i, origin + 500 + 20 * i)
        glyphs[name] = pen.glyph()
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (600, origin + 10 * i) for i, name in enumerate(GLYPHS)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    return builder.font


def save(font, name):
    # A fixed time, so that making the fixtures again gives the same bytes.
    font["head"].created = font["head"].modified = 3000000000
    font.recalcTimestamp = False
    font.save(os.path.join(HERE, name))


def post_empty_last_names():
    font = truetype()
    save(font, "post-empty-last-names.ttf")
    # Glyphs a, b and c name themselves by own names 0, 1 and 2; the last
    # two are empty. fontTools writes no empty names, so the table is patched.
    path = os.path.join(HERE, "post-empty-last-names.ttf")
    font = TTFont(path)
    post = DefaultTable("post")
    header = struct.pack(">IIhhIIIII", 0x00020000, 0, -100, 50, 0, 0, 0, 0, 0)
    indices = struct.pack(">H4H", 4, 0, 258, 259, 260)
    post.data = header + indices + b"\x01a\x00\x00"
    font["post"] = post
    save(font, "post-empty-last-names.ttf")


def cmap_subtable(form, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(form)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table


def cmap_fonts():
    font = truetype()
    wide = {0x61: "a", 0x62: "b", 0x1F600: "b", 0x20000: "c"}
    variations = cmap_subtable(14, 0, 5, {})
    variations.uvsDict = {0xFE00: [(0x61, None), (0x62, "c")]}
    font["cmap"].tables = [cmap_subtable(4, 3, 1, {0x61: "a", 0x62: "b"}), cmap_subtable(12, 3, 10, wide),
                           variations]
    save(font, "cmap-formats-4-12-14.ttf")
    font = truetype()
    font["cmap"].tables = [cmap_subtable(12, 3, 10, {0x1F600: "b", 0x20000: "c"})]
    save(font, "cmap-format-12-only.ttf")


def name_iso():
    font = truetype()
    for encoding, text, codec in ((0, "Fixture ASCII", "ascii"), (1, "Fixture UCS", "utf_16_be"),
                                  (2, "Fixture Latin \u00e9", "latin_1")):
        record = NameRecord()
        record.platformID, record.platEncID, record.langID, record.nameID = 2, encoding, 0, 5
        record.string = text.encode(codec)
        font["name"].names.append(record)
    save(font, "name-iso.ttf")


def cff():
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(GLYPHS)
    builder.setupCharacterMap({0x61: "a", 0x62: "b", 0x63: "c"})
    charstrings = {}
    for i, name in enumerate(GLYPHS):
        pen = T2CharStringPen(600, None)
        box(pen, 10 * i, 0, 300 + 10 * i, 500)
        charstrings[name] = pen.getCharString()
    builder.setupCFF("FixtureCFF", {"FullName": "Fixture CFF"}, charstrings, {})
    builder.setupHorizontalMetrics({name: (600, 10 * i) for i, name in enumerate(GLYPHS)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Fixture CFF", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    save(builder.font, "cff.otf")
    shutil.copy(os.path.join(HERE, "cff.otf"), os.path.join(HERE, "..", "fuzz", "ttf", "cff-font-written-as-truetype"))


post_empty_last_names()
cmap_fonts()
name_iso()
cff()
save(truetype(100), "right-of-origin.ttf")

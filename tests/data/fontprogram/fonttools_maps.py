#!/usr/bin/python3
"""Prints what fontTools (python3-fonttools) and FreeType (python3-freetype)
read of each font given, for the font-program map tests: per font a line
"== path", then "glyphs <count> post <version or none>", "order <name of each
glyph>" and one line "cmap <platform> <encoding> <format> <code>:<glyph> ..."
per subtable of format 0, 2, 4 or 6 that fontTools reads, codes in ascending
order; then one line "freetype <platform> <encoding> <format> <code>:<glyph>
..." per (3,1), (3,0) and (1,0) subtable of those formats that FreeType
reads: every code 0 to 0xFFFF whose get_char_index is not 0, with that
charmap selected."""
import sys

import freetype
from fontTools.ttLib import TTFont

FORMATS = (0, 2, 4, 6)
FREETYPE_SUBTABLES = ((3, 1), (3, 0), (1, 0))


def print_fonttools(path):
    font = TTFont(path, lazy=True)
    order = font.getGlyphOrder()
    post = font["post"].formatType if "post" in font else "none"
    print("glyphs", font["maxp"].numGlyphs, "post", post)
    print("order", " ".join(order))
    glyph_ids = {name: i for i, name in enumerate(order)}
    for table in font["cmap"].tables if "cmap" in font else ():
        if table.format not in FORMATS:
            continue
        pairs = sorted((code, glyph_ids[name]) for code, name in table.cmap.items())
        print("cmap", table.platformID, table.platEncID, table.format,
              " ".join(f"{code}:{glyph}" for code, glyph in pairs))


def print_freetype(path):
    face = freetype.Face(path)
    for charmap in face.charmaps:
        if (charmap.platform_id, charmap.encoding_id) not in FREETYPE_SUBTABLES or \
                charmap.cmap_format not in FORMATS:
            continue
        face.set_charmap(charmap)
        glyph_of = face.get_char_index
        pairs = ((code, glyph_of(code)) for code in range(0x10000))
        print("freetype", charmap.platform_id, charmap.encoding_id, charmap.cmap_format,
              " ".join(f"{code}:{glyph}" for code, glyph in pairs if glyph != 0))


def main():
    for path in sys.argv[1:]:
        print("==", path)
        print_fonttools(path)
        print_freetype(path)


if __name__ == "__main__":
    main()

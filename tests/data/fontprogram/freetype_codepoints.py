#!/usr/bin/python3
"""The glyph FreeType (python3-freetype) finds for each code point of a
TrueType font, for the font-program tests: one line "CODEPOINT GLYPH" per
code point the font maps. The code points come from the font's map of the
whole Unicode range, (3,10), else one of platform 0 in format 12 or 13; a
code point that map lacks from its (3,1) map.

Usage: freetype_codepoints.py FONT"""
import sys

import freetype


def pairs(face, charmap):
    face.set_charmap(charmap)
    return {code: glyph for code, glyph in face.get_chars() if glyph != 0}


def main():
    face = freetype.Face(sys.argv[1])
    maps = face.charmaps
    full = [m for m in maps if (m.platform_id, m.encoding_id) == (3, 10)]
    full += [m for m in maps if m.platform_id == 0 and m.cmap_format in (12, 13)]
    bmp = [m for m in maps if (m.platform_id, m.encoding_id) == (3, 1)]
    glyphs = pairs(face, bmp[0]) if bmp else {}
    if full:
        glyphs.update(pairs(face, full[0]))
    for code, glyph in sorted(glyphs.items()):
        print(code, glyph)


if __name__ == "__main__":
    main()

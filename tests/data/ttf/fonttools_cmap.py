#!/usr/bin/python3
"""Prints, for each font given, every cmap subtable of format 0, 4 or 6 as
fontTools (Debian package python3-fonttools) reads it: a line
"cmap platform encoding format" followed by one "code glyph" line per code
mapped to a glyph other than 0, in ascending code order."""
import sys

from fontTools.ttLib import TTFont

for path in sys.argv[1:]:
    font = TTFont(path, lazy=True)
    print(f"== {path}")
    for table in font["cmap"].tables:
        if table.format not in (0, 4, 6):
            continue
        print(f"cmap {table.platformID} {table.platEncID} {table.format}")
        for code, name in sorted(table.cmap.items()):
            glyph = font.getGlyphID(name)
            if glyph:
                print(f"{code} {glyph}")

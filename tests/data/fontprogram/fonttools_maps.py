#!/usr/bin/python3
"""Prints what fontTools (python3-fonttools) reads of each font given, for
the font-program map tests: per font a line "== path", then
"glyphs <count> post <version>", "order <name of each glyph>" and one
line "cmap <platform> <encoding> <format> <code>:<glyph> ..." per subtable
of format 0, 2, 4 or 6, codes in ascending order."""
import sys

from fontTools.ttLib import TTFont


def main():
    for path in sys.argv[1:]:
        font = TTFont(path, lazy=True)
        order = font.getGlyphOrder()
        print("==", path)
        print("glyphs", font["maxp"].numGlyphs, "post", font["post"].formatType)
        print("order", " ".join(order))
        glyph_ids = {name: i for i, name in enumerate(order)}
        for table in font["cmap"].tables:
            if table.format not in (0, 2, 4, 6):
                continue
            pairs = sorted((code, glyph_ids[name]) for code, name in table.cmap.items())
            print("cmap", table.platformID, table.platEncID, table.format,
                  " ".join(f"{code}:{glyph}" for code, glyph in pairs))


if __name__ == "__main__":
    main()

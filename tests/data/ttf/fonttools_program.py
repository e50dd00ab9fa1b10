#!/usr/bin/python3
"""The reference of the font-program tests, from fontTools (Debian package
python3-fonttools): for each font file named, one line holding its
unitsPerEm and the hmtx advance of every glyph in glyph order (what
ttx -t hmtx lists), or "error" and why when fontTools cannot read it."""
import sys

from fontTools.ttLib import TTFont

for path in sys.argv[1:]:
    try:
        font = TTFont(path, lazy=True, fontNumber=0)
        metrics = font["hmtx"].metrics
        print(font["head"].unitsPerEm, *(metrics[name][0] for name in font.getGlyphOrder()))
    except Exception as error:  # the test reports the font
        print("error", error)

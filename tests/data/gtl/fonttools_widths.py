#!/usr/bin/python3
"""Measures text as the layer's text generator should, from a font's hmtx
table: for each line "size Tc Tw Tz hex-UTF-16 width" of the file given, the
sum over the characters of (advance x size / unitsPerEm + Tc, + Tw for a
space) x Tz, and prints the largest difference to the width of the line.
The advances are taken in whole thousandths of the em, as the embedded
font's W array holds them and viewers paint them.

Usage: fonttools_widths.py font.ttf lines.txt   (needs python3-fonttools)
"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
cmap = font.getBestCmap()
advances = font["hmtx"].metrics
units = font["head"].unitsPerEm
largest = 0.0
with open(sys.argv[2]) as lines:
    for line in lines:
        size, tc, tw, tz, text, width = line.split()
        size, tc, tw, tz, width = float(size), float(tc), float(tw), float(tz), float(width)
        characters = bytes.fromhex(text).decode("utf-16-be")
        expected = 0.0
        for c in characters:
            glyph = cmap.get(ord(c), ".notdef")
            thousandths = int(advances[glyph][0] * 1000 / units + 0.5)
            expected += (thousandths * size / 1000 + tc + (tw if c == " " else 0)) * tz
        largest = max(largest, abs(expected - width))
print(largest)

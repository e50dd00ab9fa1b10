#!/usr/bin/python3
"""The reference of the font-program tests, from fontTools (Debian package
python3-fonttools): for each font file named, one line holding its
unitsPerEm and the advance of every glyph in glyph order, or "error" and why
when fontTools cannot read it. The advance is the hmtx one (what ttx -t hmtx
lists), except for a composite glyph whose component is flagged
USE_MY_METRICS: it takes the advance of the last such component, followed
through nested composites, as FreeType loads the glyph."""
import sys

from fontTools.ttLib import TTFont

USE_MY_METRICS = 0x0200
# Composites nest only a few levels in real fonts.
MAX_DEPTH = 16


def is_composite(glyf, name):
    """Whether the glyph's bytes start with a negative contour count, read
    without parsing every glyph."""
    glyph = glyf.glyphs.get(name)
    data = getattr(glyph, "data", None)
    if data is not None:
        return len(data) >= 2 and data[0] & 0x80 != 0
    return glyph is not None and glyph.isComposite()


def advance(font, glyf, metrics, name):
    for _ in range(MAX_DEPTH):
        if glyf is None or not is_composite(glyf, name):
            break
        lenders = [c.glyphName for c in glyf[name].components if c.flags & USE_MY_METRICS]
        if not lenders:
            break
        name = lenders[-1]
    return metrics[name][0]


for path in sys.argv[1:]:
    try:
        font = TTFont(path, lazy=True, fontNumber=0)
        metrics = font["hmtx"].metrics
        glyf = font["glyf"] if "glyf" in font else None
        print(font["head"].unitsPerEm, *(advance(font, glyf, metrics, name) for name in font.getGlyphOrder()))
    except Exception as error:  # the test reports the font
        print("error", error)

#!/usr/bin/python3
# Writes, for every Type 1 font file named on the command line, what
# fontTools' t1Lib reads from it: a line "font <path>", then one line per
# glyph, sorted by name: the name, the decrypted charstring in hexadecimal
# (without its lenIV bytes), the advance width of hsbw and the outline that
# T1CharString.draw gives with accented characters decomposed, as
# "M x y", "L x y", "C x1 y1 x2 y2 x3 y3", "Z" (closePath) and "E" (endPath)
# with coordinates to three decimals. A font fontTools cannot read gives the
# line "error <path>". The fonts are drawn by as many processes as the
# machine has processors, each once for all the tests that ask for it
# when CVRN_PEER_ANSWERS names a folder to keep it in (fonttools_cff.kept).
import multiprocessing
import os
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.t1Lib import T1Font

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cff"))
from fonttools_cff import kept  # noqa: E402


def outline(glyph_set, name):
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(pen)
    parts = []
    for operator, points in pen.value:
        letter = {"moveTo": "M", "lineTo": "L", "curveTo": "C", "closePath": "Z", "endPath": "E"}[operator]
        parts.append(" ".join([letter] + ["%.3f %.3f" % point for point in points]))
    return ";".join(parts)


def font_lines(path):
    try:
        font = T1Font(path)
        font.parse()
        glyph_set = font.getGlyphSet()
        names = sorted(glyph_set.keys())
        codes = {name: glyph_set[name].bytecode.hex() for name in names}
        lines = ["font " + path]
        for name in names:
            drawn = outline(glyph_set, name)
            lines.append("%s %s %s %s" % (name, codes[name], "%.3f" % glyph_set[name].width, drawn))
        return "\n".join(lines)
    except Exception:
        return "error " + path


def dump(path):
    return kept("type1", [__file__, path], lambda: font_lines(path))


if __name__ == "__main__":
    # The fonts are drawn in parallel and written in the order given.
    with multiprocessing.Pool() as pool:
        for text in pool.imap(dump, sys.argv[1:]):
            print(text)
            sys.stdout.flush()

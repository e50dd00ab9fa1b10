#!/usr/bin/python3
"""What the OpenType program tests compare with, from fontTools
(python3-fonttools), FreeType (python3-freetype) and ots-sanitize.

  opentype_oracle.py metrics FONT
      The font (of a collection, its first): "U <unitsPerEm>", "P <PostScript
      name>", "H <hhea ascender> <descender> <lineGap>", "B <head xMin yMin
      xMax yMax>", "I <post italicAngle>", "C <OS/2 sCapHeight or ->", "A
      <advance of each glyph>" and, for a font of glyph names, "N <name of
      each glyph>".
  opentype_oracle.py subset SOURCE SUBSET
      Prints "S <ots> <glyphs> <differing>": the exit code of ots-sanitize on
      SUBSET, its glyph count, and the number of its glyphs whose unscaled
      FreeType outline differs from that of the glyph of the same name in
      SOURCE (of a collection, its first font); then "G <glyph names>" and
      "O <what ots-sanitize reported>".
"""
import subprocess
import sys

import freetype
from fontTools.ttLib import TTFont


def open_font(path):
    return TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)


def metrics(path):
    font = open_font(path)
    print("U", font["head"].unitsPerEm)
    print("P", font["name"].getDebugName(6))
    hhea = font["hhea"]
    print("H", hhea.ascent, hhea.descent, hhea.lineGap)
    head = font["head"]
    print("B", head.xMin, head.yMin, head.xMax, head.yMax)
    print("I", font["post"].italicAngle)
    print("C", getattr(font["OS/2"], "sCapHeight", "-"))
    order = font.getGlyphOrder()
    print("A", " ".join(str(font["hmtx"][name][0]) for name in order))
    if not hasattr(font["CFF "].cff.topDictIndex[0], "ROS"):
        print("N", " ".join(order))


def outline(face, index):
    face.load_glyph(index, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
    shape = face.glyph.outline
    return shape.points, shape.tags, shape.contours


def subset(source_path, subset_path):
    sanitized = subprocess.run(["ots-sanitize", subset_path], capture_output=True, text=True)
    ots = sanitized.returncode
    source, cut = open_font(source_path), TTFont(subset_path)
    source_index = {name: i for i, name in enumerate(source.getGlyphOrder())}
    source_face = freetype.Face(source_path, 0)
    cut_face = freetype.Face(subset_path)
    names = cut.getGlyphOrder()
    differing = sum(
        1 for i, name in enumerate(names)
        if name not in source_index or outline(cut_face, i) != outline(source_face, source_index[name]))
    print("S", ots, len(names), differing)
    print("G", " ".join(names))
    print("O", " ".join(sanitized.stderr.split()))


if __name__ == "__main__":
    if sys.argv[1] == "metrics":
        metrics(sys.argv[2])
    else:
        subset(sys.argv[2], sys.argv[3])

#!/usr/bin/python3
# Compares, for pairs of Type 1 font files named on the command line (a
# source, then a font written from it), what FreeType loads unscaled for
# every glyph of the source: the outline's points, tags and contour ends and
# the advance width of the glyph of the same name in the written font. Writes
# "same <written> <glyphs>" for a pair that agrees, else "differs <written>
# <glyph>" for the first glyph that does not, or "error <written>" when
# FreeType cannot load a file. The pairs are compared by up to four
# processes, which leaves room on a shared machine. With --kept first, the
# written fonts are subsets: every glyph they keep is compared with the
# source's glyph of the same name instead.
import functools
import multiprocessing
import os
import sys

import freetype

FLAGS = freetype.FT_LOAD_NO_SCALE


def glyph_data(face, index):
    face.load_glyph(index, FLAGS)
    outline = face.glyph.outline
    return (list(outline.points), list(outline.tags), list(outline.contours), face.glyph.advance.x)


def compare(pair, kept):
    source_path, written_path = pair
    try:
        source = freetype.Face(source_path)
        written = freetype.Face(written_path)
    except Exception:
        return "error " + written_path
    reference, checked = (written, source) if kept else (source, written)
    for index in range(reference.num_glyphs):
        name = reference.get_glyph_name(index)
        other = checked.get_name_index(name)
        if other == 0 and name != b".notdef":
            return "differs %s %s" % (written_path, name.decode("latin-1"))
        if glyph_data(reference, index) != glyph_data(checked, other):
            return "differs %s %s" % (written_path, name.decode("latin-1"))
    if not kept and written.num_glyphs != source.num_glyphs:
        return "differs %s glyph count" % written_path
    return "same %s %d" % (written_path, reference.num_glyphs)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    kept = arguments[:1] == ["--kept"]
    arguments = arguments[1:] if kept else arguments
    pairs = list(zip(arguments[0::2], arguments[1::2]))
    with multiprocessing.Pool(min(4, os.cpu_count() or 1)) as pool:
        for line in pool.imap(functools.partial(compare, kept=kept), pairs):
            print(line)
            sys.stdout.flush()

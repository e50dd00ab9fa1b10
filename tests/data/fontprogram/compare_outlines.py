#!/usr/bin/python3
"""Compares glyph outlines of two fonts with FreeType (python3-freetype),
unscaled and unhinted, composites resolved, with their advances.

    compare_outlines.py FONT_A FONT_B A:B [A:B ...]

Each pair names two code points (hexadecimal): the glyph FONT_A maps the
first to is compared with the glyph FONT_B maps the second to. Prints "ok",
or one line per pair that differs or is not mapped.
"""
import sys

import freetype


def outline(face, code):
    index = face.get_char_index(code)
    if index == 0:
        return None
    face.load_glyph(index, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
    shape = face.glyph.outline
    return (list(shape.points), list(shape.tags), list(shape.contours), face.glyph.metrics.horiAdvance)


def main():
    first, second = freetype.Face(sys.argv[1]), freetype.Face(sys.argv[2])
    problems = []
    for pair in sys.argv[3:]:
        a, b = (int(code, 16) for code in pair.split(":"))
        drawn = outline(first, a), outline(second, b)
        if drawn[0] is None or drawn[1] is None:
            problems.append(f"{pair}: not mapped")
        elif drawn[0] != drawn[1]:
            problems.append(f"{pair}: outlines differ")
    print("\n".join(problems) if problems else "ok")


if __name__ == "__main__":
    main()

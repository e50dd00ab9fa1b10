#!/usr/bin/python3
"""Compares the instances the tests made of the multiple-master font
twoaxes.txt with what FreeType (python3-freetype) draws of the font itself
at the same design coordinates, unscaled and unhinted, and with what it draws
of the instance mmpfb (lcdf-typetools) makes there; checks them with t1lint
(t1utils) and, wrapped into an OpenType font by
tests/data/cff/conversions.py, ots-sanitize (opentype-sanitizer).

  instances.py FONT FOLDER WEIGHT,WIDTH ...
      FONT is the multiple-master font assembled by t1asm; for each design
      point FOLDER holds WEIGHT-WIDTH.pfb, the Type 1 instance, and
      WEIGHT-WIDTH.cff, the CFF instance. Prints per point "I WEIGHT,WIDTH
      <glyphs> <Type 1 glyphs differing> <CFF glyphs differing> <largest
      deviation> <t1lint messages> <ots> <mmpfb's glyphs differing>", then
      "D <what>" for the first differing glyphs.

Outlines are compared contour by contour, segment by segment, with the
contours' closing lines to their starts left out; two points differ when a
coordinate differs by more than one unit. Widths are compared alike.
"""
import os
import runpy
import subprocess
import sys

import freetype

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 1.0
SHOWN = 3


def outlines(face):
    """Glyph name -> (contours, advance) of every glyph of the face at its
    current design coordinates."""
    result = {}
    flags = freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING
    for index in range(face.num_glyphs):
        face.load_glyph(index, flags)
        contours, current = [], []

        def close():
            if len(current) > 1:
                last = current[-1]
                if last[0] == "L" and last[1][-1] == current[0][1][0]:
                    current.pop()
                contours.append(list(current))
            current.clear()

        def move_to(point, _):
            close()
            current.append(("M", [(point.x, point.y)]))

        def line_to(point, _):
            current.append(("L", [(point.x, point.y)]))

        def conic_to(control, point, _):
            current.append(("Q", [(control.x, control.y), (point.x, point.y)]))

        def cubic_to(first, second, point, _):
            current.append(("C", [(first.x, first.y), (second.x, second.y), (point.x, point.y)]))

        face.glyph.outline.decompose(None, move_to, line_to, conic_to, cubic_to)
        close()
        name = face.get_glyph_name(index).decode()
        result[name] = (contours, face.glyph.metrics.horiAdvance)
    return result


def deviation(a, b):
    (contours_a, width_a), (contours_b, width_b) = a, b
    if len(contours_a) != len(contours_b):
        return None
    worst = abs(width_a - width_b)
    for contour_a, contour_b in zip(contours_a, contours_b):
        if len(contour_a) != len(contour_b):
            return None
        for (kind_a, points_a), (kind_b, points_b) in zip(contour_a, contour_b):
            if kind_a != kind_b:
                return None
            for p, q in zip(points_a, points_b):
                worst = max(worst, abs(p[0] - q[0]), abs(p[1] - q[1]))
    return worst


def compare(reference, instance, what, notes):
    differing, worst = 0, 0.0
    for name, outline in reference.items():
        d = deviation(outline, instance[name]) if name in instance else None
        if d is None or d > TOLERANCE:
            differing += 1
            if len(notes) < SHOWN:
                notes.append("%s %s %s" % (what, name, "shape" if d is None else d))
        else:
            worst = max(worst, d)
    return differing, worst


def with_conversion_programs(folder):
    """The font assembled with the conversion programs mmpfb needs."""
    with open(os.path.join(HERE, "twoaxes.txt")) as text, open(os.path.join(HERE, "twoaxes-conversion.txt")) as programs:
        source = text.read().replace("/Subrs 5 array\n", programs.read() + "/Subrs 5 array\n")
    clear = os.path.join(folder, "twoaxes-conversion.txt")
    with open(clear, "w") as out:
        out.write(source)
    font = os.path.join(folder, "twoaxes-conversion.pfb")
    subprocess.run(["t1asm", "-b", clear, font], check=True)
    return font


def main(font, folder, points):
    conversions = runpy.run_path(os.path.join(HERE, "..", "cff", "conversions.py"))
    source = freetype.Face(font)
    converting = with_conversion_programs(folder)
    for point in points:
        weight, width = (float(v) for v in point.split(","))
        source.set_var_design_coords((weight, width))
        reference = outlines(source)
        stem = os.path.join(folder, "%s-%s" % (point.split(",")[0], point.split(",")[1]))
        notes = []
        type1_differing, type1_worst = compare(reference, outlines(freetype.Face(stem + ".pfb")), "type1 " + point,
                                               notes)
        otf = stem + ".otf"
        conversions["wrap_name_keyed"](stem + ".cff", otf)
        cff_differing, cff_worst = compare(reference, outlines(freetype.Face(otf)), "cff " + point, notes)
        lint = subprocess.run(["t1lint", stem + ".pfb"], capture_output=True, text=True)
        messages = len((lint.stdout + lint.stderr).splitlines())
        mmpfb = stem + "-mmpfb.pfb"
        subprocess.run(["mmpfb", "-w", point.split(",")[0], "-W", point.split(",")[1], "-o", mmpfb, converting],
                       capture_output=True)
        mmpfb_differing, mmpfb_worst = compare(reference, outlines(freetype.Face(mmpfb)), "mmpfb " + point, notes)
        print("I %s %d %d %d %g %d %d %d" % (point, len(reference), type1_differing, cff_differing,
                                             max(type1_worst, cff_worst, mmpfb_worst), messages,
                                             conversions["ots"](otf), mmpfb_differing))
        for note in notes:
            print("D " + note)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])

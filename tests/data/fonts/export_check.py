#!/usr/bin/python3
"""Checks font files written from the embedded fonts of a PDF file against
what its pages show, glyph by glyph (needs python3-pikepdf, python3-freetype,
python3-fonttools, python3-numpy and mutool of mupdf-tools):

    export_check.py FILE.pdf NUMBER=FONT.ttf[,FONT.otf] ...

NUMBER is the object number of a font dictionary of FILE.pdf, the files were
written from it with extractable names. mutool trace tells, for every glyph
the pages show, the font's name, the glyph of the embedded program (its name
or index) and its Unicode value. For each such glyph, the written file's cmap
must map the value to a glyph whose outline (FreeType, unscaled, in units of
1/1000 em) is the program's: point for point for a .ttf written from a
TrueType program and an .otf from a CFF one, within MAX_DISTANCE otherwise
(cubic outlines made quadratic, Type 1 charstrings rewritten as CFF ones).
A value shown by several different glyphs of one font maps to one of them
only, the others being given private-use values, and a value beyond U+FFFF
also gets a private-use value: those glyphs are counted, not checked. Prints
one line per file,

    FILE kind glyphs=N exact=E apart=A beyond=B distance=D

and "fail: ..." lines for glyphs that differ.
"""
import html
import io
import re
import subprocess
import sys
import tempfile

import freetype
import numpy
import pikepdf
from fontTools.ttLib import TTFont

# The largest distance the cubic-to-quadratic conversion leaves between the
# outlines, measured on the installed fonts, in 1/1000 em.
MAX_DISTANCE = 11.4
# Points sampled on each curve segment for the distance.
SAMPLES = 12


def program(font):
    """The embedded program of a font dictionary and its kind."""
    if font.get("/Subtype") == "/Type0":
        font = font.DescendantFonts[0]
    descriptor = font.get("/FontDescriptor")
    if descriptor is None:
        return None, None
    for key, kind in (("/FontFile2", "truetype"), ("/FontFile", "type1")):
        if key in descriptor:
            return descriptor[key].read_bytes(), kind
    if "/FontFile3" in descriptor:
        stream = descriptor.FontFile3
        return stream.read_bytes(), "opentype" if stream.get("/Subtype") == "/OpenType" else "cff"
    return None, None


def names(font):
    found = {str(font.BaseFont)[1:]}
    if font.get("/Subtype") == "/Type0":
        found.add(str(font.DescendantFonts[0].BaseFont)[1:])
    return found


def shown_glyphs(path):
    """Font name to the set of (glyph, unicode) the pages show in it."""
    trace = subprocess.run(["mutool", "trace", path], capture_output=True).stdout.decode("utf-8", "surrogateescape")
    shown, font = {}, None
    for line in trace.splitlines():
        span = re.search(r'<span font="([^"]*)"', line)
        if span:
            font = html.unescape(span.group(1))
            continue
        glyph = re.search(r'<g unicode="([^"]*)" glyph="([^"]*)"', line)
        if glyph and font is not None:
            shown.setdefault(font, set()).add((html.unescape(glyph.group(2)), html.unescape(glyph.group(1))))
    return shown


def face_of(data):
    file = tempfile.NamedTemporaryFile(suffix=".font")
    file.write(data)
    file.flush()
    face = freetype.Face(file.name)
    face.keep = file  # the file lives as long as the face
    return face


def outline(face, index):
    """The glyph's contours as lists of (x, y, on-curve, cubic) in 1/1000 em."""
    face.load_glyph(index, freetype.FT_LOAD_NO_SCALE)
    shape = face.glyph.outline
    scale = 1000.0 / face.units_per_EM
    contours, start = [], 0
    for end in shape.contours:
        contours.append([(x * scale, y * scale, tag & 1, bool(tag & 2))
                         for (x, y), tag in zip(shape.points[start:end + 1], shape.tags[start:end + 1])])
        start = end + 1
    return contours


def polylines(contours):
    """Samples each contour, its off-curve points read as FreeType reads them."""
    lines = []
    for contour in contours:
        if not contour:
            continue
        points = [numpy.array(p[:2]) for p in contour]
        on = [p[2] for p in contour]
        cubic = [p[3] for p in contour]
        n = len(points)
        first = next((i for i in range(n) if on[i]), None)
        if first is None:  # all off-curve: start at the midpoint of the first two
            points.insert(0, (points[0] + points[-1]) / 2)
            on.insert(0, 1)
            cubic.insert(0, False)
            n, first = n + 1, 0
        order = [points[(first + i) % n] for i in range(n)] + [points[first]]
        kinds = [(on[(first + i) % n], cubic[(first + i) % n]) for i in range(n)] + [(1, False)]
        sampled, i, t = [order[0]], 1, numpy.linspace(0, 1, SAMPLES + 1)[1:, None]
        while i < len(order):
            if kinds[i][0]:
                sampled.append(order[i])
                i += 1
            elif kinds[i][1]:  # cubic: two off-curve points
                p0, p1, p2, p3 = sampled[-1], order[i], order[i + 1], order[i + 2]
                sampled.extend((1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t ** 2 * p2
                               + t ** 3 * p3)
                i += 3
            else:  # quadratic, with implied on-curve points between two off ones
                p0, p1 = sampled[-1], order[i]
                p2 = order[i + 1] if kinds[i + 1][0] else (p1 + order[i + 1]) / 2
                sampled.extend((1 - t) ** 2 * p0 + 2 * (1 - t) * t * p1 + t ** 2 * p2)
                i += 2 if kinds[i + 1][0] else 1
        lines.append(numpy.array(sampled))
    return lines


def farthest(points, lines):
    """The largest distance of a point to the nearest segment of lines."""
    starts = numpy.concatenate([line[:-1] for line in lines])
    ends = numpy.concatenate([line[1:] for line in lines])
    direction = ends - starts
    length = numpy.maximum((direction ** 2).sum(axis=1), 1e-12)
    relative = points[:, None, :] - starts[None, :, :]
    t = numpy.clip((relative * direction[None]).sum(axis=2) / length[None], 0, 1)
    nearest = starts[None] + t[..., None] * direction[None]
    return numpy.sqrt(((points[:, None, :] - nearest) ** 2).sum(axis=2)).min(axis=1).max()


def distance(a, b):
    lines_a, lines_b = polylines(a), polylines(b)
    if not lines_a or not lines_b:
        return 0.0 if not lines_a and not lines_b else float("inf")
    return max(farthest(numpy.concatenate(lines_a), lines_b), farthest(numpy.concatenate(lines_b), lines_a))


def source_index(face, glyph):
    return int(glyph) if glyph.isdigit() else face.get_name_index(glyph.encode())


def check(path, source_face, source_kind, shown, failures):
    kind = "otf" if path.endswith(".otf") else "ttf"
    exact = (source_kind, kind) in {("truetype", "ttf"), ("cff", "otf"), ("opentype", "otf")}
    cmap, font = TTFont(path).getBestCmap(), TTFont(path)
    face = freetype.Face(path)
    by_value = {}
    for glyph, value in shown:
        by_value.setdefault(value, set()).add(glyph)
    counts = {"glyphs": 0, "exact": 0, "apart": 0, "beyond": 0}
    largest = 0.0
    for glyph, value in sorted(shown):
        if len(value) != 1 or value == "\ufffd":
            continue
        counts["glyphs"] += 1
        if ord(value) > 0xFFFF:  # one 16-bit cmap value cannot hold it: a private-use one stands in
            counts["beyond"] += 1
            continue
        expected = outline(source_face, source_index(source_face, glyph))
        written = cmap.get(ord(value))
        got = outline(face, font.getGlyphID(written)) if written is not None else None
        if got == expected:
            counts["exact"] += 1
            continue
        gap = distance(expected, got) if got is not None else float("inf")
        if len(by_value[value]) > 1 and gap > MAX_DISTANCE:
            counts["apart"] += 1
        elif exact or gap > MAX_DISTANCE:
            failures.append("%s: glyph %s of U+%04X differs (distance %.2f)" % (path, glyph, ord(value), gap))
        else:
            largest = max(largest, gap)
    print("%s %s glyphs=%d exact=%d apart=%d beyond=%d distance=%.2f"
          % (path, kind, counts["glyphs"], counts["exact"], counts["apart"], counts["beyond"], largest))


def main():
    pdf = pikepdf.open(sys.argv[1])
    shown = shown_glyphs(sys.argv[1])
    failures = []
    for argument in sys.argv[2:]:
        number, paths = argument.split("=", 1)
        font = pdf.get_object(int(number), 0)
        data, kind = program(font)
        glyphs = set().union(*(shown.get(name, set()) for name in names(font)))
        if data is None or not glyphs:
            continue
        source_face = face_of(data)
        for path in paths.split(","):
            check(path, source_face, kind, glyphs, failures)
    for failure in failures:
        print("fail:", failure)


main()

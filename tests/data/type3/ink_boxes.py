#!/usr/bin/python3
"""The ink box of the glyphs of every Type 3 font of a PDF file, as the tests
of the glyph-procedure box compare it: each glyph is shown alone on a page
of its own, rendered by mutool draw at 600 dpi, and the box of its dark
pixels taken back to glyph space. Prints one line per font: its object
number, the union of the glyphs' ink boxes and the glyph origin (left bottom
right top), and the size of one rendered pixel in glyph space:

    ink_boxes.py FILE.pdf
"""

import os
import subprocess
import sys
import tempfile

import pikepdf

DPI = 600
PAGE = 400.0
# The glyph space's em becomes this many points.
EM = 100.0


def ink(pgm):
    """The box of the dark pixels of a binary PGM file, None when blank."""
    data = open(pgm, "rb").read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4][-width * height:]
    rows = [y for y in range(height) if min(pixels[y * width:(y + 1) * width]) < 128]
    if not rows:
        return None
    cols = [x for x in range(width) if min(pixels[x + y * width] for y in rows) < 128]
    return cols[0], rows[0], cols[-1] + 1, rows[-1] + 1, height


def glyph_page(pdf, font, name, scale, matrix):
    single = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3,
                                FontMatrix=matrix, FontBBox=font.FontBBox, CharProcs=font.CharProcs,
                                Encoding=pikepdf.Dictionary(Differences=[65, pikepdf.Name(name)]),
                                FirstChar=65, LastChar=65, Widths=[0])
    if "/Resources" in font:
        single.Resources = font.Resources
    half = PAGE / 2
    content = "BT /F 1 Tf %f 0 0 %f %f %f Tm (A) Tj ET" % (scale, scale, half, half)
    return pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, PAGE, PAGE],
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F=single)),
                              Contents=pdf.make_stream(content.encode()))


def main():
    source = pikepdf.open(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        for font in source.objects:
            if not isinstance(font, pikepdf.Dictionary) or font.get("/Subtype") != "/Type3":
                continue
            a, b, c, d = (float(v) for v in list(font.FontMatrix)[:4])
            # Text space units per glyph unit along x and y (axis-aligned
            # matrices). A matrix whose a is 0 draws nothing: its glyphs are
            # drawn as wide as they are high, which leaves glyph space as it is.
            sx, sy = a if a != 0 else abs(d), d
            matrix = [sx, 0, 0, sy, 0, 0]
            scale = EM
            box = [0.0, 0.0, 0.0, 0.0]
            pdf = pikepdf.new()
            for name in font.CharProcs.keys():
                pdf.pages.append(pikepdf.Page(pdf.copy_foreign(source.make_indirect(glyph_page(source, font, name, scale, matrix)))))
            path = os.path.join(folder, "glyphs.pdf")
            pdf.save(path)
            for number, name in enumerate(font.CharProcs.keys(), 1):
                out = os.path.join(folder, "glyph.pgm")
                subprocess.run(["mutool", "draw", "-q", "-r", str(DPI), "-c", "gray", "-o", out, path, str(number)],
                               check=True, capture_output=True)
                found = ink(out)
                if found is None:
                    continue
                left, top, right, bottom, height = found
                point = 72.0 / DPI
                xs = [(x * point - PAGE / 2) / (scale * sx) for x in (left, right)]
                ys = [((height - y) * point - PAGE / 2) / (scale * sy) for y in (top, bottom)]
                box = [min(box[0], *xs), min(box[1], *ys), max(box[2], *xs), max(box[3], *ys)]
            pixel = 72.0 / DPI / (scale * min(abs(sx), abs(sy)))
            print(font.objgen[0], *("%.4f" % v for v in box), "%.4f" % pixel)


main()

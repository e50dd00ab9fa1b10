#!/usr/bin/python3
"""Draws each page of a PDF file with mutool at 72 dpi and checks that every
annotation whose normal appearance fills its box with one colour ("r g b
rg" first in its stream) shows that colour inside its Rect: the pixels of
the colour lie in the Rect, with two pixels to spare. Prints one line per
annotation that does not, then "checked N".

Usage: appearances_in_rects.py file.pdf   (needs python3-pikepdf,
                                            mupdf-tools and python3-pil)
"""
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from PIL import Image

path = sys.argv[1]
pdf = pikepdf.open(path)
checked = 0
with tempfile.TemporaryDirectory() as folder:
    for number, page in enumerate(pdf.pages, 1):
        image = os.path.join(folder, "page.png")
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", image, path, str(number)],
                       check=True, capture_output=True)
        drawn = Image.open(image).convert("RGB")
        height = float(page.mediabox[3])
        pixels = drawn.load()
        wanted = []
        for index, annot in enumerate(page.obj.get("/Annots", [])):
            match = re.match(rb"\s*([\d.]+) ([\d.]+) ([\d.]+) rg", annot.AP.N.read_bytes()) if "/AP" in annot else None
            if match:
                wanted.append((index, annot, tuple(round(float(v) * 255) for v in match.groups())))
        spans = {}
        for y in range(drawn.height):
            for x in range(drawn.width):
                pixel = pixels[x, y]
                for _, _, colour in wanted:
                    if all(abs(c - w) <= 8 for c, w in zip(pixel, colour)):
                        x0, y0, x1, y1 = spans.get(colour, (x, y, x + 1, y + 1))
                        spans[colour] = (min(x0, x), min(y0, y), max(x1, x + 1), max(y1, y + 1))
        for index, annot, colour in wanted:
            left, bottom, right, top = (float(v) for v in annot.Rect)
            want = (left, height - top, right, height - bottom)
            got = spans.get(colour)
            checked += 1
            inside = got is not None and got[0] >= want[0] - 2 and got[1] >= want[1] - 2 and \
                got[2] <= want[2] + 2 and got[3] <= want[3] + 2
            if not inside:
                print("page %d annotation %d %s: drawn over %s, Rect %s" % (number, index, annot.Subtype, got, want))
print("checked", checked)

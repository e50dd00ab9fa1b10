#!/usr/bin/python3
"""Renders the first page of a PDF file at 72 dpi in gray with pdftoppm and
with mutool, and prints the share of pixels whose levels differ by more than
16 (1.0 when the sizes differ or a render fails): first as rendered, then
with one pixel of tolerance at edges (both renders averaged over 3 x 3
pixels), since the two renderers anti-alias the edges of text and thin
strokes differently.

Usage: compare_renders.py file.pdf   (needs poppler-utils, mupdf-tools and
                                      python3-pil)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageFilter

pdf = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    poppler = os.path.join(folder, "poppler")
    mupdf = os.path.join(folder, "mupdf.pgm")
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, poppler],
                   check=False, capture_output=True)
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", mupdf, pdf, "1"],
                   check=False, capture_output=True)
    try:
        a = Image.open(poppler + ".pgm").convert("L")
        b = Image.open(mupdf).convert("L")
    except OSError:
        print(1.0, 1.0)
        sys.exit(0)
    if a.size != b.size:
        print(1.0, 1.0)
        sys.exit(0)
    def share(first, second):
        differing = sum(1 for level in ImageChops.difference(first, second).getdata() if level > 16)
        return differing / (first.size[0] * first.size[1])

    print(share(a, b), share(a.filter(ImageFilter.BoxBlur(1)), b.filter(ImageFilter.BoxBlur(1))))

#!/usr/bin/python3
"""Renders every page of a PDF file at 72 dpi in gray with pdftoppm as the
page is shown (its crop box), cuts the lower-left width x height points of each, and prints
the largest share of pixels more than 16 levels from the same cut of the
first page of its kind: pages alternate between two kinds (odd and even page
numbers). 1.0 when a render fails or is too small.

Usage: compare_turned.py file.pdf pages width height   (needs poppler-utils
                                                        and python3-pil)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

pdf, pages, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with tempfile.TemporaryDirectory() as folder:
    cuts = []
    for page in range(1, pages + 1):
        out = os.path.join(folder, "page%d" % page)
        subprocess.run(["pdftoppm", "-cropbox", "-r", "72", "-gray", "-f", str(page), "-l", str(page), "-singlefile", pdf, out],
                       check=False, capture_output=True)
        try:
            image = Image.open(out + ".pgm").convert("L")
        except OSError:
            print(1.0)
            sys.exit(0)
        if image.size[0] < width or image.size[1] < height:
            print(1.0)
            sys.exit(0)
        cuts.append(image.crop((0, image.size[1] - height, width, image.size[1])))
    largest = 0.0
    for index, cut in enumerate(cuts):
        differing = sum(1 for level in ImageChops.difference(cut, cuts[index % 2]).getdata() if level > 16)
        largest = max(largest, differing / (width * height))
    print(largest)

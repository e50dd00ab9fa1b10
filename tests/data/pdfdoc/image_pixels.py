#!/usr/bin/python3
"""Compares the PNG files an image adapter's test extracted (FOLDER/Im<i>.png)
with those pdfimages -png (Debian package poppler-utils) writes of the same
page, read with PIL (python3-pil): pdfimages lists the page's images in the
order they are painted, which is the order of their names, masks and soft
masks on rows of their own. Prints one line per image: its name and the
largest difference of a sample (colour channels only; a missing file or
another size prints "missing" or "size" with the two shapes).

Usage: image_pixels.py FILE FOLDER
"""
import os
import subprocess
import sys

import numpy
from PIL import Image


def samples(path):
    image = Image.open(path)
    mode = "L" if image.mode in ("1", "L", "LA", "I", "I;16") else "RGB"
    if image.mode in ("I", "I;16"):
        return numpy.asarray(image, dtype=numpy.float64) / 257.0
    return numpy.asarray(image.convert(mode), dtype=numpy.float64)


def main():
    pdf, folder = sys.argv[1], sys.argv[2]
    listing = subprocess.run(["pdfimages", "-list", "-f", "1", "-l", "1", pdf], check=True, capture_output=True,
                             text=True).stdout.splitlines()[2:]
    subprocess.run(["pdfimages", "-png", "-f", "1", "-l", "1", pdf, os.path.join(folder, "peer")], check=True,
                   capture_output=True)
    index = 0
    for row, line in enumerate(listing):
        kind = line.split()[2]
        if kind not in ("image", "stencil"):
            continue
        ours = os.path.join(folder, "Im%d.png" % index)
        theirs = os.path.join(folder, "peer-%03d.png" % row)
        name = "Im%d" % index
        index += 1
        if not os.path.exists(ours) or not os.path.exists(theirs):
            print(name, "missing")
            continue
        a, b = samples(ours), samples(theirs)
        if a.shape != b.shape:
            print(name, "size", a.shape, b.shape)
            continue
        print(name, int(numpy.abs(a - b).max()))


if __name__ == "__main__":
    main()

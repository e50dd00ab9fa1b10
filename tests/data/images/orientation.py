#!/usr/bin/python3
"""Makes JPEG files of every Exif orientation and PIL's upright pixels of them.

Usage: orientation.py DIR    (needs python3-pil, python3-numpy and exiftool)

Writes into DIR, for each orientation n from 1 to 8, n.jpg (one 7 x 5
picture whose Orientation tag exiftool set to n), n.raw (its RGB pixels as
stored, rows from the top) and n.upright (the pixels ImageOps.exif_transpose
gives), and prints one line a file: n, the stored width and height, and the
upright width and height.
"""
import os
import subprocess
import sys

import numpy
from PIL import Image, ImageOps


def main(folder):
    ys, xs = numpy.indices((5, 7))
    picture = numpy.stack([xs * 36, ys * 60, (xs * 7 + ys * 11) % 256], axis=2).astype(numpy.uint8)
    for orientation in range(1, 9):
        path = os.path.join(folder, "%d.jpg" % orientation)
        Image.fromarray(picture, "RGB").save(path, quality=95)
        subprocess.run(["exiftool", "-q", "-overwrite_original", "-Orientation#=%d" % orientation, path],
                       check=True)
        with Image.open(path) as stored:
            stored = stored.convert("RGB")
            upright = ImageOps.exif_transpose(Image.open(path)).convert("RGB")
            with open(os.path.join(folder, "%d.raw" % orientation), "wb") as raw:
                raw.write(stored.tobytes())
            with open(os.path.join(folder, "%d.upright" % orientation), "wb") as raw:
                raw.write(upright.tobytes())
            print(orientation, stored.width, stored.height, upright.width, upright.height)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Checks TIFF files that the codec tests copied: for each NAME given,
COPIES/NAME.tif is a copy of SOURCES/NAME.tif. Prints one line for each
problem, nothing when all is well:

  - libtiff-tools' tiffinfo -D reads the copy with a warning or an error;
  - PIL (python3-pil) counts other pages in the copy than in the source;
  - a page's pixels, as PIL reads both files, differ (by more than 2 for
    names holding "jpeg" or "ycbcr", data decoded by two decoders).

Old-style JPEG and subsampled YCbCr sources, which PIL reads otherwise than
libtiff or not at all, are compared with SOURCES/NAME.raw instead: the
8-bit gray or RGB rows of libtiff's tiff2rgba, one page.
Usage: check-tiff-copies.py SOURCES COPIES NAME...
"""
import os
import subprocess
import sys

import numpy as np
from PIL import Image

SOURCES, COPIES = sys.argv[1], sys.argv[2]


def pixels(image):
    """The page's samples in a mode both files share: 16-bit gray as
    integers, CMYK as it is, everything else as RGB."""
    if image.mode.startswith("I;16"):
        return np.asarray(image, dtype=np.int64)
    if image.mode == "CMYK":
        return np.asarray(image, dtype=np.int64)
    return np.asarray(image.convert("RGB"), dtype=np.int64)


def differ(a, b, tolerance):
    return a.shape != b.shape or np.abs(a - b).max() > tolerance


def check(name):
    copy = os.path.join(COPIES, name + ".tif")
    result = subprocess.run(["tiffinfo", "-D", copy], capture_output=True, text=True)
    if result.stderr.strip():
        print(name, "tiffinfo:", result.stderr.strip().splitlines()[0])
    copied = Image.open(copy)
    tolerance = 2 if "jpeg" in name or "ycbcr" in name else 0
    if "oldjpeg" in name or "ycbcr" in name:
        with open(os.path.join(SOURCES, name + ".raw"), "rb") as raw:
            rows = np.frombuffer(raw.read(), dtype=np.uint8).astype(np.int64)
        width, height = copied.size
        channels = rows.size // (width * height)
        ours = np.asarray(copied.convert("L" if channels == 1 else "RGB"), dtype=np.int64)
        if copied.n_frames != 1 or rows.size != ours.size or differ(rows.reshape(ours.shape), ours, tolerance):
            print(name, "pixels differ from tiff2rgba's")
        return
    source = Image.open(os.path.join(SOURCES, name + ".tif"))
    if source.n_frames != copied.n_frames:
        print(name, "pages", source.n_frames, copied.n_frames)
        return
    for page in range(source.n_frames):
        source.seek(page)
        copied.seek(page)
        if differ(pixels(source), pixels(copied), tolerance):
            print(name, "page", page + 1, "pixels differ")


for name in sys.argv[3:]:
    check(name)

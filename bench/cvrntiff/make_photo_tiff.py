#!/usr/bin/python3
"""Makes the photograph-like LZW files of the TIFF benchmark.

Usage: make_photo_tiff.py WIDTH HEIGHT OUTDIR   (needs python3-numpy,
python3-pil and libtiff-tools)

OUTDIR/photo-WxH-lzw.tif and OUTDIR/photo-WxH-lzw-predictor.tif hold the same
RGB picture of 8-bit samples: broad colour fields with the sensor noise of a
camera (Gaussian, sigma 6), which leaves LZW short strings to decode, as a
photograph does. PIL writes it uncompressed; tiffcp codes it in strips of 8
rows, without and with horizontal differencing.
"""

import pathlib
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROWS_PER_STRIP = "8"
NOISE_SIGMA = 6.0


def picture(width, height):
    rng = np.random.default_rng(1)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    fields = np.stack([
        128 + 100 * np.sin(x / 300) * np.cos(y / 200),
        128 + 90 * np.sin((x + y) / 500),
        128 + 110 * np.cos(x / 700 - y / 400),
    ], axis=-1)
    noisy = fields + rng.normal(0, NOISE_SIGMA, fields.shape)
    return np.clip(noisy, 0, 255).astype(np.uint8)


def main():
    width, height, folder = int(sys.argv[1]), int(sys.argv[2]), pathlib.Path(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    stem = f"photo-{width}x{height}-lzw"
    with tempfile.TemporaryDirectory(dir=folder) as scratch:
        plain = pathlib.Path(scratch) / "plain.tif"
        Image.fromarray(picture(width, height), "RGB").save(plain)
        for scheme, name in (("lzw", stem + ".tif"), ("lzw:2", stem + "-predictor.tif")):
            subprocess.run(["tiffcp", "-c", scheme, "-r", ROWS_PER_STRIP, str(plain), str(folder / name)],
                           check=True)


if __name__ == "__main__":
    main()

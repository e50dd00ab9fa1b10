#!/usr/bin/python3
"""Reference pixel operations for the image tests, written with numpy.

Usage: pixels.py JOB [JOB ...], each JOB one of
       dither METHOD WIDTH HEIGHT FILE
           8-bit gray rows of FILE reduced to one bit a pixel (1 = light) by
           the dithering method 0 to 6

Each job's result is printed as one line of hexadecimal bytes: rows from the
top, each padded with 0 bits to whole bytes. Divisions of signed values
truncate toward zero and every stored pixel of the error diffusions is
clamped to 0..255 when it changes, as the library computes them.
"""
import sys

import numpy

BAYER = numpy.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]])
SPIRAL = numpy.array([[6, 7, 8, 9], [5, 0, 1, 10], [4, 3, 2, 11], [15, 14, 13, 12]])


def tdiv(numerator, denominator):
    """Integer division truncating toward zero (Python's // floors)."""
    quotient = abs(numerator) // abs(denominator)
    return quotient if (numerator >= 0) == (denominator > 0) else -quotient


def error_of(value):
    return value - 255 if value >= 128 else value


class Pixels:
    """Rows of int pixels whose additions clamp to a byte."""

    def __init__(self, gray):
        self.values = gray.astype(numpy.int64)

    def add(self, y, x, amount):
        self.values[y, x] = min(255, max(0, self.values[y, x] + amount))


def diffuse(gray, spread):
    """Error diffusion: the pixels in row order become light (128 and up) or
    dark, and spread(pixels, y, x, error) passes each one's error on."""
    pixels = Pixels(gray)
    light = numpy.zeros(gray.shape, dtype=bool)
    for y in range(gray.shape[0]):
        for x in range(gray.shape[1]):
            value = int(pixels.values[y, x])
            light[y, x] = value >= 128
            spread(pixels, y, x, error_of(value))
    return light


def floyd_steinberg(pixels, y, x, error):
    height, width = pixels.values.shape
    right = tdiv(7 * error, 16) if x < width - 1 else 0
    if x < width - 1:
        pixels.add(y, x + 1, right)
    if y == height - 1:
        return
    left = tdiv(3 * error, 16) if x > 0 else 0
    below = tdiv(5 * error, 16)
    if x > 0:
        pixels.add(y + 1, x - 1, left)
    pixels.add(y + 1, x, below)
    if x < width - 1:
        pixels.add(y + 1, x + 1, error - right - left - below)


def atkinson(pixels, y, x, error):
    height, width = pixels.values.shape
    eighth = tdiv(error, 8)
    for dx in (1, 2):
        if x + dx < width:
            pixels.add(y, x + dx, eighth)
    if y + 1 < height:
        for dx in (-1, 0, 1):
            if 0 <= x + dx < width:
                pixels.add(y + 1, x + dx, eighth)
    if y + 2 < height:
        pixels.add(y + 2, x, tdiv(3 * error, 4) - 5 * eighth)


def tiled(matrix, height, width, columns_first=False):
    """matrix[y % 4][x % 4] (or [x % 4][y % 4]) for every pixel."""
    ys, xs = numpy.indices((height, width))
    return matrix[xs % 4, ys % 4] if columns_first else matrix[ys % 4, xs % 4]


def block_bayer(gray):
    height, width = gray.shape
    levels = numpy.zeros(gray.shape, dtype=numpy.int64)
    for top in range(0, height, 4):
        for left in range(0, width, 4):
            block = gray[top:top + 4, left:left + 4].astype(numpy.int64)
            levels[top:top + 4, left:left + 4] = (block + 8).sum() // (block.size * 16)
    return levels > tiled(BAYER, height, width, columns_first=True)


def ordered(gray, clustered):
    height, width = gray.shape
    values = gray.astype(numpy.int64)
    light = (values + 8) // 16 > tiled(SPIRAL if clustered else BAYER, height, width)
    if clustered:
        light[values <= 63] = False
        light[values > 190] = True
    return light


def dither(method, gray):
    if method == 0:
        return gray >= 128
    if method == 1:
        return diffuse(gray, floyd_steinberg)
    if method == 2:
        return block_bayer(gray)
    if method in (3, 4, 5):
        return ordered(gray, method != 3)
    if method == 6:
        return diffuse(gray, atkinson)
    raise SystemExit("unknown method %d" % method)


def read(path, shape):
    data = numpy.fromfile(path, dtype=numpy.uint8)
    return data[:int(numpy.prod(shape))].reshape(shape)


def run_dither(arguments):
    method, width, height = (int(a) for a in arguments[:3])
    light = dither(method, read(arguments[3], (height, width)))
    return numpy.packbits(light, axis=1)


# Each job's function and the number of its arguments.
JOBS = {"dither": (run_dither, 4)}


def main(arguments):
    while arguments:
        if arguments[0] not in JOBS:
            raise SystemExit(__doc__)
        job, count = JOBS[arguments[0]]
        print(job(arguments[1:1 + count]).tobytes().hex())
        arguments = arguments[1 + count:]


if __name__ == "__main__":
    main(sys.argv[1:])

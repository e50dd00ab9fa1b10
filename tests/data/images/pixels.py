#!/usr/bin/python3
"""Reference pixel operations for the image tests, written with numpy.

Usage: pixels.py JOB [JOB ...], each JOB one of
       dither METHOD WIDTH HEIGHT FILE
           8-bit gray rows of FILE reduced to one bit a pixel (1 = light) by
           the dithering method 0 to 6
       down BITS COMPONENTS WIDTH HEIGHT XFACTOR YFACTOR FILE
           samples of FILE shrunk by box averaging (factors of at most 1)
       up COMPONENTS WIDTH HEIGHT XFACTOR YFACTOR INTERPOLATE FILE
           8-bit samples of FILE enlarged (factors of at least 1) by pixel
           replication (INTERPOLATE 0) or bilinear interpolation (1)
       antialias WIDTH HEIGHT FACTOR FILE
           1-bit rows of FILE made 8-bit gray, each pixel 255 times the share
           of set bits in its FACTOR x FACTOR block (of the full block area)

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


def unpack(data, bits, components, width, height):
    """Rows of packed samples as a height x width x components int array."""
    row = (width * components * bits + 7) // 8
    rows = numpy.frombuffer(data[:row * height], dtype=numpy.uint8).reshape(height, row)
    count = width * components
    if bits == 8:
        values = rows[:, :count].astype(numpy.int64)
    elif bits == 16:
        pairs = rows[:, :2 * count].astype(numpy.int64)
        values = pairs[:, 0::2] * 256 + pairs[:, 1::2]
    else:
        bitrows = numpy.unpackbits(rows, axis=1)[:, :count * bits].reshape(height, count, bits)
        values = (bitrows.astype(numpy.int64) << numpy.arange(bits - 1, -1, -1)).sum(axis=2)
    return values.reshape(height, width, components)


def pack(values, bits):
    """The opposite of unpack: rows padded to whole bytes."""
    height = values.shape[0]
    flat = values.reshape(height, -1).astype(numpy.int64)
    if bits == 8:
        return flat.astype(numpy.uint8)
    if bits == 16:
        return numpy.stack([flat >> 8, flat & 0xFF], axis=2).reshape(height, -1).astype(numpy.uint8)
    bitrows = (flat[:, :, None] >> numpy.arange(bits - 1, -1, -1)) & 1
    return numpy.packbits(bitrows.reshape(height, -1).astype(numpy.uint8), axis=1)


def boundaries(source, target):
    """Where each of target runs starts, and where the last one ends."""
    return [source * i // target for i in range(target + 1)]


def run_down(arguments):
    bits, components, width, height = (int(a) for a in arguments[:4])
    factors = [min(float(a), 1.0) for a in arguments[4:6]]
    target_width = max(1, int(factors[0] * width + 0.5))
    target_height = max(1, int(factors[1] * height + 0.5))
    values = unpack(open(arguments[6], "rb").read(), bits, components, width, height)
    columns = boundaries(width, target_width)
    rows = boundaries(height, target_height)
    result = numpy.zeros((target_height, target_width, components), dtype=numpy.int64)
    for i in range(target_height):
        for j in range(target_width):
            box = values[rows[i]:rows[i + 1], columns[j]:columns[j + 1]]
            result[i, j] = box.sum(axis=(0, 1)) // (box.shape[0] * box.shape[1])
    return pack(result, bits)


def spots(source, target, interpolate):
    """Source index and weight of the next source pixel for each target
    pixel, from its position j * source / target."""
    indices = numpy.zeros(target, dtype=numpy.int64)
    weights = numpy.zeros(target)
    if source < 2:
        return indices, weights
    for j in range(target):
        position = j * source / target
        if interpolate and 0.5 < position < source - 0.5:
            indices[j] = numpy.floor(position - 0.5)
            weights[j] = position - 0.5 - indices[j]
        else:
            indices[j] = numpy.floor(position)
    return indices, weights


def run_up(arguments):
    components, width, height = (int(a) for a in arguments[:3])
    factors = [max(float(a), 1.0) for a in arguments[3:5]]
    interpolate = arguments[5] == "1"
    target_width = int(width * factors[0] + 0.5)
    target_height = int(height * factors[1] + 0.5)
    values = unpack(open(arguments[6], "rb").read(), 8, components, width, height).astype(float)
    xs, hs = spots(width, target_width, interpolate)
    ys, gs = spots(height, target_height, interpolate)
    result = numpy.zeros((target_height, target_width, components), dtype=numpy.uint8)
    for i in range(target_height):
        g, upper = gs[i], values[ys[i]]
        lower = values[ys[i] + 1] if g != 0 else None
        for j in range(target_width):
            x, h = xs[j], hs[j]
            if h != 0 and g != 0:
                value = (upper[x] * (1 - h) * (1 - g) + lower[x] * (1 - h) * g + upper[x + 1] * h * (1 - g) +
                         lower[x + 1] * h * g)
            elif h != 0:
                value = upper[x] * (1 - h) + upper[x + 1] * h
            elif g != 0:
                value = upper[x] * (1 - g) + lower[x] * g
            else:
                value = upper[x]
            result[i, j] = numpy.trunc(value)
    return pack(result, 8)


def run_antialias(arguments):
    width, height, factor = (int(a) for a in arguments[:3])
    bits = unpack(open(arguments[3], "rb").read(), 1, 1, width, height)[:, :, 0]
    target_width = -(-width // factor)
    target_height = -(-height // factor)
    padded = numpy.zeros((target_height * factor, target_width * factor), dtype=numpy.int64)
    padded[:height, :width] = bits
    blocks = padded.reshape(target_height, factor, target_width, factor).sum(axis=(1, 3))
    return (blocks * 255 // (factor * factor)).astype(numpy.uint8)


# Each job's function and the number of its arguments.
JOBS = {"dither": (run_dither, 4), "down": (run_down, 7), "up": (run_up, 7), "antialias": (run_antialias, 4)}


def main(arguments):
    while arguments:
        if arguments[0] not in JOBS:
            raise SystemExit(__doc__)
        job, count = JOBS[arguments[0]]
        print(job(arguments[1:1 + count]).tobytes().hex())
        arguments = arguments[1 + count:]


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/python3
"""Prints the samples an image's decode array makes of its stored samples.

Usage: decoded.py FILE.pdf NUMBER [palette]

The samples are qpdf's filtered stream data of object NUMBER; each is
mapped by its component's decode pair to min + v * (max - min) / (2^bits - 1)
(ISO 32000-1, 8.9.5.2) and brought back to a sample of the colour space's
default decode (0 to 1, the Range of Lab and ICC-based spaces, 0 to
2^bits - 1 for Indexed), rounded half up. Prints the sample values of every
row, padding left out, separated by spaces. With "palette" the indices of an
Indexed image over DeviceRGB are expanded by PIL's palette conversion, and
its RGB bytes printed the same way.
"""
import subprocess
import sys

import numpy
import pikepdf
from PIL import Image


def default_decode(color_space, components, bits):
    if color_space is None:
        return [(0.0, 1.0)]
    if isinstance(color_space, pikepdf.Array):
        family = str(color_space[0])
        if family in ("/Indexed", "/I"):
            return [(0.0, float(2 ** bits - 1))]
        if family == "/Lab":
            r = [float(v) for v in color_space[1].get("/Range", [-100, 100, -100, 100])]
            return [(0.0, 100.0), (r[0], r[1]), (r[2], r[3])]
        if family == "/ICCBased" and "/Range" in color_space[1]:
            r = [float(v) for v in color_space[1].Range]
            return [(r[2 * i], r[2 * i + 1]) for i in range(components)]
    return [(0.0, 1.0)] * components


def components_of(color_space):
    if color_space is None:
        return 1
    if isinstance(color_space, pikepdf.Name):
        return {"/DeviceGray": 1, "/DeviceRGB": 3, "/DeviceCMYK": 4}[str(color_space)]
    family = str(color_space[0])
    if family in ("/CalRGB", "/Lab"):
        return 3
    if family == "/ICCBased":
        return int(color_space[1].N)
    if family == "/DeviceN":
        return len(color_space[1])
    return 1


def unpack(data, width, height, components, bits):
    row = (width * components * bits + 7) // 8
    values = []
    for y in range(height):
        chunk = numpy.frombuffer(data[y * row:(y + 1) * row], dtype=numpy.uint8)
        if bits == 16:
            samples = chunk.view(">u2").astype(numpy.int64)
        else:
            samples = numpy.unpackbits(chunk).reshape(-1, bits)
            samples = samples.dot(1 << numpy.arange(bits - 1, -1, -1))
        values.append(samples[:width * components])
    return numpy.concatenate(values).reshape(-1, components)


def expand(values, color_space):
    indices = Image.fromarray(values.reshape(1, -1).astype(numpy.uint8), "P")
    lookup = bytes(color_space[3])
    indices.putpalette(lookup + bytes(768 - len(lookup)))
    return numpy.frombuffer(indices.convert("RGB").tobytes(), dtype=numpy.uint8)


def main(path, number, palette=False):
    pdf = pikepdf.open(path)
    image = pdf.get_object((number, 0))
    mask = bool(image.get("/ImageMask", False))
    bits = 1 if mask else int(image.get("/BitsPerComponent", 1))
    color_space = None if mask else image.get("/ColorSpace")
    components = components_of(color_space)
    data = subprocess.run(["qpdf", "--show-object=%d" % number, "--filtered-stream-data", path],
                          check=True, capture_output=True).stdout
    values = unpack(data, int(image.Width), int(image.Height), components, bits).astype(numpy.float64)
    defaults = default_decode(color_space, components, bits)
    decode = [float(v) for v in image.get("/Decode", [])]
    maximum = float(2 ** bits - 1)
    for k, (low, high) in enumerate(defaults):
        dmin, dmax = (decode[2 * k], decode[2 * k + 1]) if 2 * k + 1 < len(decode) else (low, high)
        value = dmin + values[:, k] * (dmax - dmin) / maximum
        values[:, k] = numpy.clip(numpy.floor((value - low) / (high - low) * maximum + 0.5), 0, maximum)
    if palette:
        values = expand(values, color_space)
    print(" ".join(str(int(v)) for v in values.reshape(-1)))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), len(sys.argv) > 3 and sys.argv[3] == "palette")

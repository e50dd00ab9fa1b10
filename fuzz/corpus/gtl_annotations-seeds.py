#!/usr/bin/env python3
# Makes the seeds of the gtl_annotations fuzz target: programs of factory
# calls as gtl_annotations_fuzz.h reads them (one byte per call, its top three
# bits choosing the page, its low five the factory or destination; numbers as
# a non-zero byte and a 16-bit count of sixteenths, or a zero byte and eight
# bytes of a double). every-call makes each kind on each page with a usable
# red stroke and paint; huge-numbers feeds infinities, NaN and 1e308.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gtl_annotations")


def n(value):
    return bytes([1]) + struct.pack(">h", int(round(value * 16)))


def d(value):
    return bytes([0]) + struct.pack(">d", value)


def every_call():
    out = b""
    for page in range(4):
        for op in range(24):
            out += bytes([page << 5 | op])
            out += bytes([3]) + n(1) + n(0) + n(0) + n(0.8) + bytes([1])  # paint
            out += bytes([3]) + n(0) + n(0) + n(1) + n(1) + bytes([1]) + n(2) + bytes([0])  # stroke
            out += bytes([1])  # the stroke is given
            for value in (20, 30, 120, 80, 50, 60):
                out += n(value)
            out += bytes([5, 1, 0, 0, 3]) + n(40) + n(20) + n(20)
            out += bytes([op & 0x0F])  # group, interactive, retry
    return out


def huge_numbers():
    return (bytes([0x10]) + d(float("inf")) + d(float("nan")) + d(1e308)) * 20


os.makedirs(OUT, exist_ok=True)
with open(os.path.join(OUT, "every-call"), "wb") as seed:
    seed.write(every_call())
with open(os.path.join(OUT, "huge-numbers"), "wb") as seed:
    seed.write(huge_numbers())

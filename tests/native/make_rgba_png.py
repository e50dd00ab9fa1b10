#!/usr/bin/env python3
"""Writes a 64 x 48 RGBA PNG to the path given: a colour gradient whose alpha
falls from opaque at the left to clear at the right. Only the standard
library, so that the test needs nothing beyond Python."""
import struct
import sys
import zlib

WIDTH, HEIGHT = 64, 48


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def rows():
    for y in range(HEIGHT):
        yield b"\0" + b"".join(
            bytes((x * 4, y * 5, 255 - x * 4, 255 - x * 4)) for x in range(WIDTH))


header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
              chunk(b"IDAT", zlib.compress(b"".join(rows()))) + chunk(b"IEND", b""))

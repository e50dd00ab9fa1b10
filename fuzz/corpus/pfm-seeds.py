#!/usr/bin/env python3
# Makes the seeds of the pfm fuzz target: printer-font-metrics files laid out
# field by field (header, extension table, extended text metrics, device,
# face and driver-info names, widths), well formed and damaged (cut short,
# offsets beyond the data or negative, names without terminators, a reversed
# character range). Needs python3 only.
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pfm")

# The fields after the copyright, with their struct formats.
HEADER = "<HHHHHHHBBBHBHHBHHBBBBHiiiiHiiiiiii"
METRICS = "<" + "h" * 26


def pfm(face=b"", driver=b"", first=32, last=255, widths=None, extent=None, metrics=147, device=199):
    widths = widths or [500] * 256
    face_at = device + 11
    driver_at = face_at + len(face) + 1
    extent_at = driver_at + len(driver) + 1 if extent is None else extent
    size = extent_at + 2 * max(last - first + 1, 0)
    header = struct.pack(
        HEADER, 129, 10, 300, 300, 0xFFFF, 0xFFFF, 196, 0, 0, 0, 400, 1, 0, 1000, 16, 500, 1000,
        first & 0xFF, last & 0xFF, 0, 0, 0, device, face_at, 0, 0, 30, metrics, extent_at, 0, 0, 0,
        driver_at, 0)
    ext = struct.pack(METRICS, 52, 240, 0, 1000, 3, 1000, 1000, -1, -1, -1, -1, 0, -500, 250, 500, 500,
                      100, 50, 50, 100, 25, 25, 405, 50, 0, 0)
    data = struct.pack("<Hi", 256, size) + bytes(60) + header + ext
    data += b"PostScript\0" + face + b"\0" + driver + b"\0"
    data += b"".join(struct.pack("<H", widths[c] & 0xFFFF) for c in range(first, last + 1))
    return data


SEEDS = {
    "default.pfm": pfm(),
    "named.pfm": pfm(b"Nimbus Roman", b"NimbusRoman-Regular", widths=[c * 4 for c in range(256)]),
    "one-code.pfm": pfm(first=65, last=65),
    "reversed-range.pfm": pfm(first=100, last=90),
    "cut-in-the-header.pfm": pfm()[:90],
    "cut-in-the-widths.pfm": pfm()[:300],
    "metrics-beyond-the-data.pfm": pfm(metrics=0x7FFFFFF0),
    "extent-table-negative.pfm": pfm(extent=-8),
    "device-name-unterminated.pfm": pfm()[:199] + b"P" * 400,
    "face-name-too-long.pfm": pfm(b"F" * 300, b"D" * 300),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

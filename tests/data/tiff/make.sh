#!/bin/sh
# Makes the TIFF fixtures of the directory and PackBits tests with independent
# writers, so that the tests need neither at run time (they ask tiffdump and
# tiffinfo about them when those are installed).
#
#   types.tif       python3-pil: little-endian, one entry of every field type
#                   0x01 to 0x0C beside the image tags, texts and a date
#   le.tif, be.tif  tiffcp -L / -B of types.tif (the private tags dropped)
#   multi-le.tif, multi-be.tif
#                   tiffcp -L / -B of three pages (gray, RGB, palette)
#   bigtiff.tif     tiffcp -8: BigTIFF, which is not read
#   packbits.raw, packbits.bin
#                   a 200 x 6 gray image of runs, noise and pairs, and its
#                   rows as tiffcp -c packbits codes them (the single strip)
#   hostile/*.tif   damaged files written byte by byte: directory loops, a
#                   self-pointing next offset, counts of 2^31 - 1 and
#                   0xFFFFFFFF, offsets past the end, 501 entries
#
# The hostile files and types.tif are also the seeds of the tiff fuzz target.
# Debian packages it needs: libtiff-tools python3-pil
# (apt-get install libtiff-tools python3-pil).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import random, struct, sys
from PIL import Image, TiffImagePlugin
from PIL.TiffImagePlugin import IFDRational, ImageFileDirectory_v2

work = sys.argv[1]
random.seed(7)

def custom(tag, type_, value):
    ifd[tag] = value
    ifd.tagtype[tag] = type_

ifd = ImageFileDirectory_v2()
ifd[270] = "A gray test image"
ifd[305] = "make.sh"
ifd[306] = "2024:03:05 14:07:09"
ifd[282] = IFDRational(300, 1)
ifd[283] = IFDRational(1, 3)
ifd[296] = 2
custom(65000, 1, b"\x01\x02\x03\x04\x05")
custom(65001, 2, "hello world")
custom(65002, 3, (1, 2, 3))
custom(65003, 4, (70000, 2))
custom(65004, 5, (IFDRational(1, 3), IFDRational(72, 1)))
custom(65005, 6, (-1, -2, 3))
custom(65006, 7, b"\x00\xff")
custom(65007, 8, (-5, 6))
custom(65008, 9, (-70000,))
custom(65009, 10, (IFDRational(-1, 3),))
custom(65010, 11, (1.5, 2.25))
custom(65011, 12, (1.0 / 3,))
custom(65012, 1, b"\x07")
custom(65013, 3, (65535,))
gray = Image.frombytes("L", (7, 5), bytes(range(0, 70, 2)))
gray.save("types.tif", tiffinfo=ifd)
gray.save(work + "/gray.tif")
Image.new("RGB", (9, 4), (10, 200, 30)).save(work + "/rgb.tif")
Image.new("P", (3, 3), 1).save(work + "/palette.tif")

# Runs, noise, equal pairs inside noise and a run longer than 128 bytes.
rows = []
for y in range(6):
    row = bytearray()
    row += bytes([y * 40]) * (20 + 30 * y)
    row += bytes(random.randrange(256) for _ in range(60))
    row += b"\x11\x11\x22\x33\x33\x44"
    row += bytes([255 - y]) * (200 - len(row))
    rows.append(bytes(row[:200]))
open("packbits.raw", "wb").write(b"".join(rows))
Image.frombytes("L", (200, 6), b"".join(rows)).save(work + "/runs.tif")

# Hostile files, little-endian: header, then directories placed by hand.
def header(first):
    return b"II" + struct.pack("<HI", 42, first)

def directory(entries, next_offset):
    data = struct.pack("<H", len(entries))
    for tag, type_, count, value in entries:
        data += struct.pack("<HHII", tag, type_, count, value)
    return data + struct.pack("<I", next_offset)

one = [(256, 3, 1, 7)]
size = len(directory(one, 0))
hostile = {
    # Page 2's next offset leads back to page 1.
    "loop": header(8) + directory(one, 8 + size) + directory(one, 8),
    "self-pointing": header(8) + directory(one, 8),
    "count-max": header(8) + directory(
        [(256, 3, 0x7FFFFFFF, 8), (273, 4, 0x7FFFFFFF, 8), (282, 5, 0x7FFFFFFF, 8),
         (270, 2, 0x7FFFFFFF, 8), (320, 3, 0x7FFFFFFF, 8)], 0),
    "ascii-count-ffffffff": header(8) + directory([(270, 2, 0xFFFFFFFF, 8), (306, 2, 0xFFFFFFFF, 8)], 0),
    "offsets-past-end": header(8) + directory(
        [(270, 2, 40, 0x7FFFFFF0), (273, 4, 3, 0xFFFFFFF0), (282, 5, 1, 1000)], 0xFFFFFFF0),
    "first-offset-past-end": header(0xFFFFFFF0) + directory(one, 0),
    "entries-501": header(8) + directory([(256 + i, 3, 1, i) for i in range(501)], 0),
    "cut-directory": (header(8) + directory([(256 + i, 4, 2, 8) for i in range(20)], 0))[:100],
}
for name, data in hostile.items():
    open("hostile/%s.tif" % name, "wb").write(data)
PY

tiffcp -L types.tif le.tif 2>/dev/null
tiffcp -B types.tif be.tif 2>/dev/null
tiffcp -L "$work/gray.tif" "$work/rgb.tif" "$work/palette.tif" multi-le.tif
tiffcp -B "$work/gray.tif" "$work/rgb.tif" "$work/palette.tif" multi-be.tif
tiffcp -8 "$work/gray.tif" bigtiff.tif

tiffcp -c packbits -r 6 "$work/runs.tif" "$work/packbits.tif"
set -- $(tiffinfo -s "$work/packbits.tif" | sed -n 's/^ *0: \[ *\([0-9]*\), *\([0-9]*\)\]$/\1 \2/p')
dd if="$work/packbits.tif" of=packbits.bin bs=1 skip="$1" count="$2" status=none

corpus=../../../fuzz/corpus/tiff
cp types.tif multi-be.tif "$corpus/"
for f in hostile/*.tif; do cp "$f" "$corpus/hostile-$(basename "$f")"; done

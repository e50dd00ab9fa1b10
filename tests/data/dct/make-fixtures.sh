#!/bin/sh
# Makes the JPEG fixtures of the DCT filter tests with the Debian tools
# (libjpeg-turbo-progs): a 24 x 16 RGB gradient compressed by cjpeg, and the
# samples djpeg decodes from it, as a binary PPM.
set -e
cd "$(dirname "$0")"
python3 - <<'PY'
width, height = 24, 16
pixels = bytearray()
for y in range(height):
    for x in range(width):
        pixels += bytes((x * 10, y * 15, (x * y) % 256))
with open("gradient.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
PY
cjpeg -quality 90 -outfile gradient.jpg gradient.ppm
djpeg -pnm -outfile gradient-djpeg.ppm gradient.jpg
rm gradient.ppm

#!/bin/sh
# Makes the small lossless JPEG 2000 fixtures from portable maps whose samples
# the tests compute themselves: sample (x, y, c) = (x * 7 + y * 13 + c * 50) at
# 8 bits, (x * 1031 + y * 2053 + c * 12345) mod 65536 at 16 bits.
# Few resolution levels suit the tiny sizes. Needs python3 and opj_compress (Debian package libopenjp2-tools).
# Debian packages it needs: libopenjp2-tools python3 (apt-get install libopenjp2-tools python3).
set -e
cd "$(dirname "$0")"
python3 - <<'PY'
def write(name, magic, w, h, comps, maxval):
    out = bytearray(f"{magic}\n{w} {h}\n{maxval}\n".encode())
    for y in range(h):
        for x in range(w):
            for c in range(comps):
                if maxval == 255:
                    out.append((x * 7 + y * 13 + c * 50) & 0xFF)
                else:
                    out += ((x * 1031 + y * 2053 + c * 12345) % 65536).to_bytes(2, "big")
    open(name, "wb").write(out)
write("gray8.pgm", "P5", 17, 11, 1, 255)
write("rgb8.ppm", "P6", 17, 11, 3, 255)
write("gray16.pgm", "P5", 13, 9, 1, 65535)
write("rgb16.ppm", "P6", 13, 9, 3, 65535)
# 512 x 512 RGB: one 64 x 64 block of 200 at (64, 192) on samples of 10 * c.
block = bytearray(b"P6\n512 512\n255\n")
for y in range(512):
    for x in range(512):
        for c in range(3):
            block.append(200 if 64 <= x < 128 and 192 <= y < 256 else 10 * c)
open("block.ppm", "wb").write(block)
PY
for f in gray8.pgm rgb8.ppm gray16.pgm rgb16.ppm; do
    opj_compress -i "$f" -o "${f%.*}.jp2" -n 3 >/dev/null
done
# The same RGB image as a raw codestream, cut into tiles of 8 x 4.
opj_compress -i rgb8.ppm -o rgb8_tiled.j2k -t 8,4 -n 2 >/dev/null
# The block image with precincts of 64 x 64 at the highest resolution and
# 32 x 32 below, in resolution-position-component-layer order; OpenJPEG's own
# decoder must give the image back.
opj_compress -i block.ppm -o rgb8_precincts.j2k -p RPCL -c [64,64],[32,32] >/dev/null
opj_decompress -i rgb8_precincts.j2k -o block_decoded.ppm >/dev/null
tail -c 786432 block_decoded.ppm | cmp -s - block.ppm -i 0:15 || { echo "opj_decompress differs" >&2; exit 1; }
rm -f gray8.pgm rgb8.ppm gray16.pgm rgb16.ppm block.ppm block_decoded.ppm

#!/bin/sh
# Makes the JPEG files of the codec tests into the directory given (the tests
# run it into a temporary directory), from a 24 x 16 gradient, with the Debian
# tools cjpeg and djpeg (libjpeg-turbo-progs), exiftool
# (libimage-exiftool-perl) and python3-pil:
#   gray.jpg, rgb.jpg        baseline, and djpeg's samples of each as
#                            gray.pnm, rgb.pnm
#   dpcm.jpg                 rgb.jpg with JFIF density 118 x 118 dots per cm
#   extras.jpg               rgb.jpg with Exif orientation 6, an ICC profile
#                            and a comment
#   exif-300dpi.jpg          rgb.jpg with 300 dots per inch in Exif only
#   progressive.jpg, restart.jpg, arithmetic.jpg   the same image progressive,
#                            with a restart marker every row, arithmetic-coded
#   cmyk.jpg                 a CMYK image saved by PIL (an Adobe marker,
#                            inverted values), its samples as cmyk.raw
set -e
out=${1:?usage: make-jpeg.sh DIRECTORY}
mkdir -p "$out"
cd "$out"
python=/usr/bin/python3

$python - <<'PY'
import sys
width, height = 24, 16
rgb = bytearray()
for y in range(height):
    for x in range(width):
        rgb += bytes((x * 10, y * 15, (x * y) % 256))
open("rgb.ppm", "wb").write(b"P6\n%d %d\n255\n" % (width, height) + rgb)
gray = bytes(rgb[i] for i in range(0, len(rgb), 3))
open("gray.pgm", "wb").write(b"P5\n%d %d\n255\n" % (width, height) + gray)
PY

cjpeg -quality 90 -outfile rgb.jpg rgb.ppm
cjpeg -quality 90 -grayscale -outfile gray.jpg gray.pgm
djpeg -pnm -outfile rgb.pnm rgb.jpg
djpeg -pnm -outfile gray.pnm gray.jpg
cjpeg -quality 90 -progressive -outfile progressive.jpg rgb.ppm
cjpeg -quality 90 -restart 1 -outfile restart.jpg rgb.ppm
cjpeg -quality 90 -arithmetic -outfile arithmetic.jpg rgb.ppm

# Unit 2 (dots per centimetre), densities 118 and 118: bytes 13 to 17 of a
# JFIF file.
$python - <<'PY'
data = bytearray(open("rgb.jpg", "rb").read())
assert data[6:11] == b"JFIF\0"
data[13:18] = bytes((2, 0, 118, 0, 118))
open("dpcm.jpg", "wb").write(data)
PY

cp rgb.jpg extras.jpg
$python - <<'PY'
from PIL import ImageCms
open("srgb.icc", "wb").write(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())
PY
exiftool -q -overwrite_original -Orientation#=6 -Comment=extras '-ICC_Profile<=srgb.icc' extras.jpg
# 300 dots per inch in Exif only: cjpeg's JFIF header gives an aspect ratio.
cp rgb.jpg exif-300dpi.jpg
exiftool -q -overwrite_original -IFD0:XResolution=300 -IFD0:YResolution=300 -IFD0:ResolutionUnit=inches \
    exif-300dpi.jpg

$python - <<'PY'
from PIL import Image
width, height = 24, 16
pixels = bytearray()
for y in range(height):
    for x in range(width):
        pixels += bytes((x * 10, y * 15, 200 - x * 5, (x + y) * 4))
image = Image.frombytes("CMYK", (width, height), bytes(pixels))
image.save("cmyk.jpg", quality=95)
# PIL reads Adobe CMYK data back as the values they stand for.
open("cmyk.raw", "wb").write(Image.open("cmyk.jpg").tobytes())
PY
rm -f rgb.ppm gray.pgm srgb.icc

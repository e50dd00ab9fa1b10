#!/bin/sh
# Makes the JPEG fixtures of the DCT filter tests with the Debian tools
# (libjpeg-turbo-progs; python3):
#   gradient.jpg, gradient-djpeg.ppm   a 24 x 16 RGB gradient compressed by
#       cjpeg, and the samples djpeg decodes from it, as a binary PPM
#   cut-baseline.jpg, cut-progressive.jpg   a 24 x 48 gradient (three rows of
#       blocks) compressed baseline and progressive, each cut after three
#       quarters of its bytes, inside the coded data
#   cut-*-djpeg.ppm   what djpeg decodes from those: the full height, with a
#       premature-end warning
#   rgb-labelled.jpg, rgb-labelled-djpeg.ppm   a 16 x 8 gradient that cjpeg
#       -rgb codes without colour transform, its components labelled 'R',
#       'G', 'B', with its Adobe marker cut out (so only the labels say it is
#       RGB), and what djpeg decodes from it (PIL decodes the same samples)
# Debian packages it needs: libjpeg-turbo-progs python3 (apt-get install libjpeg-turbo-progs python3).
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# gradient.py WIDTH HEIGHT ROW_STEP > image.ppm
cat > "$work/gradient.py" <<'PY'
import sys
width, height, step = (int(a) for a in sys.argv[1:4])
pixels = bytearray()
for y in range(height):
    for x in range(width):
        pixels += bytes((x * 10, y * step, (x * y) % 256))
sys.stdout.buffer.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)
PY

python3 "$work/gradient.py" 24 16 15 > "$work/gradient.ppm"
cjpeg -quality 90 -outfile gradient.jpg "$work/gradient.ppm"
djpeg -pnm -outfile gradient-djpeg.ppm gradient.jpg

python3 "$work/gradient.py" 24 48 5 > "$work/tall.ppm"
for mode in baseline progressive; do
    option=
    [ "$mode" = progressive ] && option=-progressive
    cjpeg -quality 90 $option -outfile "$work/$mode.jpg" "$work/tall.ppm"
    size=$(stat -c %s "$work/$mode.jpg")
    head -c $((size * 3 / 4)) "$work/$mode.jpg" > "cut-$mode.jpg"
    # djpeg exits with 2 when it warned, as it must here.
    djpeg -pnm -outfile "cut-$mode-djpeg.ppm" "cut-$mode.jpg" || [ $? -eq 2 ]
done

# The markers before the scan, but the Adobe one (APP14).
cat > "$work/drop_adobe.py" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
out, i = bytearray(data[:2]), 2
while data[i + 1] != 0xDA:
    length = data[i + 2] << 8 | data[i + 3]
    if data[i + 1] != 0xEE:
        out += data[i:i + 2 + length]
    i += 2 + length
open(sys.argv[2], "wb").write(out + data[i:])
PY
python3 "$work/gradient.py" 16 8 30 > "$work/labelled.ppm"
cjpeg -rgb -quality 95 -outfile "$work/labelled.jpg" "$work/labelled.ppm"
python3 "$work/drop_adobe.py" "$work/labelled.jpg" rgb-labelled.jpg
djpeg -pnm -outfile rgb-labelled-djpeg.ppm rgb-labelled.jpg
python3 -c "
from PIL import Image
a = Image.open('rgb-labelled.jpg').convert('RGB').tobytes()
b = Image.open('rgb-labelled-djpeg.ppm').tobytes()
assert a == b, 'PIL and djpeg differ'
"

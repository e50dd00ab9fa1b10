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

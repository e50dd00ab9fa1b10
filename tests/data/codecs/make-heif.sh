#!/bin/sh
# Makes the HEIF files of the codec tests into the directory given (the tests
# run it into a temporary directory) with heif-enc and heif-convert
# (libheif-examples) and python3-pil:
#   rgb.heic     a 37 x 29 picture of gradients and noise
#   gray.heic    its gray form, coded as a monochrome image
#   alpha.heic   the picture with an alpha gradient
#   NAME.rgb     the red, green and blue samples of heif-convert's PNG
#                decoding of NAME.heic, alpha dropped, rows from the top
set -e
out=${1:?usage: make-heif.sh DIRECTORY}
mkdir -p "$out"
cd "$out"
python=/usr/bin/python3

$python - <<'PY'
from PIL import Image
import random
random.seed(5)
width, height = 37, 29
rgb = Image.new("RGB", (width, height))
rgb.putdata([(x * 7, y * 9, (x * y + random.randrange(40)) % 256)
             for y in range(height) for x in range(width)])
rgb.save("rgb.png")
rgb.convert("L").save("gray.png")
alpha = rgb.copy()
alpha.putalpha(Image.linear_gradient("L").resize((width, height)))
alpha.save("alpha.png")
PY

for name in rgb gray alpha; do
  heif-enc -q 90 -o "$name.heic" "$name.png" >/dev/null
  heif-convert "$name.heic" "$name-decoded.png" >/dev/null
done

$python - <<'PY'
from PIL import Image
for name in ("rgb", "gray", "alpha"):
    open(name + ".rgb", "wb").write(Image.open(name + "-decoded.png").convert("RGB").tobytes())
PY

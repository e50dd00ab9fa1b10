#!/bin/sh
# Makes the seed fonts of ttf_fuzzer: installed fonts cut down to a few glyphs
# by fontTools' subsetter (Debian packages python3-fonttools,
# fonts-dejavu-core, fonts-liberation2), and a collection of the first two.
set -e
cd "$(dirname "$0")"
subset() {
  /usr/bin/python3 -m fontTools.subset "$1" --text="$2" --output-file="$3" --name-IDs='1,2,4,6' --no-hinting $4
}
subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "Ab" dejavu-sans-ab.ttf
subset /usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf "x" liberation-serif-x.ttf
# Composite glyphs and glyph names.
subset /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "Åé" dejavu-sans-composite.ttf --glyph-names
/usr/bin/python3 - <<'PY'
from fontTools.ttLib import TTCollection, TTFont
collection = TTCollection()
collection.fonts = [TTFont("dejavu-sans-ab.ttf"), TTFont("liberation-serif-x.ttf")]
collection.save("pair.ttc")
PY

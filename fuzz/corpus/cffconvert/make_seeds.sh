#!/bin/sh
# Makes the seeds of cffconvert_fuzzer: the hostile CFF fonts of
# tests/data/cff/make_hostile.py (accented characters naming themselves or
# accented bases, a coordinate of 40,000, an uninterpretable glyph, an
# accented character with stems of its own) and whole CFF tables of NimbusSans
# (fonts-urw-base35) and Latin Modern Roman (fonts-lmodern, whose glyphs use
# flex and subroutines) cut down to a few glyphs by fontTools' subsetter
# (python3-fonttools).
set -e
cd "$(dirname "$0")"
scratch=$(mktemp -d)
/usr/bin/python3 ../../../tests/data/cff/make_hostile.py "$scratch"
for case in seac-naming-itself seac-in-component coordinate-40000 uninterpretable-glyph accented-stems; do
  cp "$scratch/$case.cff" "$case.cff"
done
rm -rf "$scratch"
/usr/bin/python3 - <<'PY'
from fontTools import subset
from fontTools.ttLib import TTFont

def subset_cff(path, text, seed):
    options = subset.Options()
    options.desubroutinize = False
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    font = TTFont(path)
    subsetter.subset(font)
    open(seed, "wb").write(font.getTableData("CFF "))

subset_cff("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "AOg\u00e9", "nimbussans.cff")
subset_cff("/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf", "Sag", "lmroman.cff")
PY

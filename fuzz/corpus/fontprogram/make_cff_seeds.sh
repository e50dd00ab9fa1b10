#!/bin/sh
# Makes the CFF seeds of fontprogram_fuzzer: a name-keyed CFF table of
# NimbusSans (fonts-urw-base35) with an accented character, a hostile font
# whose accented character names an accented base (tests/data/cff/
# make_hostile.py), and a CID-keyed CFF table of Noto Sans CJK
# (fonts-noto-cjk) with glyphs of two Font DICTs, each cut down by fontTools'
# subsetter (python3-fonttools).
set -e
cd "$(dirname "$0")"
scratch=$(mktemp -d)
/usr/bin/python3 ../../../tests/data/cff/make_hostile.py "$scratch"
cp "$scratch/seac-in-component.cff" cff-seac-in-component.cff
rm -rf "$scratch"
/usr/bin/python3 - <<'PY'
from fontTools import subset
from fontTools.ttLib import TTFont

def subset_cff(font, text, seed):
    options = subset.Options()
    options.desubroutinize = False
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    open(seed, "wb").write(font.getTableData("CFF "))

subset_cff(TTFont("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), "Ag\u00e9", "cff-nimbussans.cff")
subset_cff(TTFont("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", fontNumber=0), "A\u6f22\u5b57",
           "cff-notosanscjk-cid.cff")
PY

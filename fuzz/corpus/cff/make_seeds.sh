#!/bin/sh
# Makes the seeds of cff_fuzzer: the CFF tables of Latin Modern Roman
# (fonts-lmodern) and of the CID-keyed Noto Sans CJK (fonts-noto-cjk) cut
# down to a few glyphs by fontTools' subsetter (python3-fonttools), without
# their header, so that the INDEXes of names, Top DICTs, strings and global
# subroutines follow each other as the target reads them; and a few INDEXes
# written by hand with every number form of DICT data and charstrings.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import io
from fontTools import subset
from fontTools.ttLib import TTFont

def subset_cff(font, text, seed):
    options = subset.Options()
    options.desubroutinize = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    data = font.getTableData("CFF ")
    open(seed, "wb").write(data[data[2]:])

subset_cff(TTFont("/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf"), "Ab", "lmroman-ab.cff")
subset_cff(TTFont("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", fontNumber=0), "A\u6f22\u5b57",
           "notosanscjk-cid.cff")

def index(entries):
    out = len(entries).to_bytes(2, "big")
    if not entries: return out
    out += bytes([1])
    offset = 1
    offsets = [offset]
    for e in entries:
        offset += len(e)
        offsets.append(offset)
    return out + bytes(offsets) + b"".join(entries)

numbers = bytes([139, 32, 246, 247, 0, 254, 255, 28, 0xFF, 0x38, 29, 0x80, 0, 0, 0,
                 30, 0x1A, 0x5F, 30, 0xE2, 0xA5, 0xFF, 30, 0x1C, 0x3F, 12, 7, 17])
charstring = bytes([139, 140, 255, 0, 1, 0x80, 0, 21, 12, 35, 10, 14])
open("numbers.cff", "wb").write(index([b"Seed"]) + index([numbers]) + index([b"", b"abc"]) + index([charstring]))
PY

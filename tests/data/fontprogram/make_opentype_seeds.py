#!/usr/bin/python3
"""Seeds of the fontprogram fuzz target: small OpenType fonts of CFF outlines
cut from installed fonts with fontTools (python3-fonttools), a name-keyed one
of NimbusSans and a CID-keyed one of Noto Sans CJK with its vertical origins.

  make_opentype_seeds.py CORPUS_FOLDER
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SEEDS = [
    ("otf-nimbussans.otf", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "AÁb"),
    ("otf-notosanscjk-vorg.otf", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "永あ"),
]

for name, path, text in SEEDS:
    font = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = [6]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    font.save(os.path.join(sys.argv[1], name))

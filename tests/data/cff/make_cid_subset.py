#!/usr/bin/python3
"""Writes a small CID-keyed CFF font: the CFF table of Noto Sans CJK
(fonts-noto-cjk) cut by the fontTools subsetter (python3-fonttools) to the
glyphs of a few characters, CID-keyed as in its source.

    make_cid_subset.py OUT.cff [TEXT]

Prints the number of glyphs and whether the font is CID-keyed."""
import io
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

SOURCE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

text = sys.argv[2] if len(sys.argv) > 2 else "\u4e2d\u6587\u5b57\u4f53ABC"
font = TTCollection(SOURCE).fonts[0]
options = subset.Options()
options.desubroutinize = False
subsetter = subset.Subsetter(options)
subsetter.populate(text=text)
subsetter.subset(font)
data = io.BytesIO()
font.save(data)
data.seek(0)
cff = TTFont(data).reader["CFF "]
with open(sys.argv[1], "wb") as out:
    out.write(cff)
top = TTFont(io.BytesIO(data.getvalue()))["CFF "].cff.topDictIndex[0]
print(len(top.charset), "cid" if hasattr(top, "ROS") else "names")

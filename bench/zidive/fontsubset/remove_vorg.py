#!/usr/bin/python3
"""remove_vorg.py SOURCE OUTPUT: writes the first font of SOURCE (a font file
or collection) to OUTPUT without its VORG table, with fontTools
(python3-fonttools). The library keeps fonts with vertical origins whole, so
the subsetting benchmark measures the face without them."""
import sys

from fontTools.ttLib import TTFont

source, output = sys.argv[1], sys.argv[2]
font = TTFont(source, fontNumber=0) if source.lower().endswith((".ttc", ".otc")) else TTFont(source)
if "VORG" in font:
    del font["VORG"]
font.save(output)

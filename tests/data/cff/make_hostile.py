#!/usr/bin/python3
"""Writes the fonts the conversion tests convert every way into the folder
given as the argument, one file per case, named after it: Type 1 fonts
(built as tests/data/pfb/make_hostile.py builds them) and CFF fonts (built by
fontTools' FontBuilder, python3-fonttools, and cut out of their OpenType
fonts) holding an accented character that names itself as its base, one
whose base is accented too, a coordinate of 40,000 and a glyph that cannot
be interpreted; and a well-formed accented character whose own vertical
stem comes before its base's horizontal one. Beside them each font has
.notdef, A, B and acute, plain. The same CFF fonts seed the cffconvert fuzz
target (fuzz/corpus/cffconvert)."""
import io
import os
import runpy
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

HERE = os.path.dirname(os.path.abspath(__file__))
TYPE1 = runpy.run_path(os.path.join(HERE, "..", "pfb", "make_hostile.py"))

TYPE1_PLAIN = [("A", "20 600 hsbw 10 20 hstem 0 0 rmoveto 100 200 rlineto closepath endchar"),
               ("B", "20 600 hsbw 0 0 rmoveto 100 hlineto 100 vlineto closepath endchar"),
               ("acute", "0 300 hsbw 5 6 vstem 0 500 rmoveto 50 hlineto closepath endchar")]
TYPE1_CASES = {
    "seac-naming-itself": ("C", "0 600 hsbw 0 0 0 67 194 seac"),
    "seac-in-component": ("C", "0 600 hsbw 0 0 0 68 194 seac"),
    "coordinate-40000": ("C", "0 600 hsbw 40000 0 rmoveto 10 hlineto closepath endchar"),
    "uninterpretable-glyph": ("C", "0 600 hsbw rlineto endchar"),
    "accented-stems": ("C", "0 600 hsbw 7 8 vstem 0 0 0 65 194 seac"),
}
# D, the accented base of seac-in-component.
TYPE1_ACCENTED_BASE = ("D", "0 600 hsbw 0 0 0 65 194 seac")

CFF_PLAIN = [["10 20 hstem 0 0 rmoveto 100 200 rlineto endchar"],
             ["0 0 rmoveto 100 hlineto 100 vlineto endchar"],
             ["5 6 vstem 0 500 rmoveto 50 hlineto endchar"]]
CFF_CASES = {
    "seac-naming-itself": "0 0 67 194 endchar",
    "seac-in-component": "0 0 68 194 endchar",
    "coordinate-40000": "30000 0 rmoveto 10000 0 rlineto 0 10 rlineto endchar",
    "uninterpretable-glyph": "rlineto endchar",
    "accented-stems": "7 8 vstem 0 0 65 194 endchar",
}
CFF_ACCENTED_BASE = "0 0 65 194 endchar"
OPERATORS = {"hstem", "vstem", "rmoveto", "rlineto", "hlineto", "vlineto", "endchar"}


def program(text):
    return [word if word in OPERATORS else int(word) for word in text.split()]


def cff(case):
    names = [".notdef", "A", "B", "acute", "C", "D"]
    texts = ["endchar"] + [plain[0] for plain in CFF_PLAIN] + [CFF_CASES[case], CFF_ACCENTED_BASE]
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({ord(name): name for name in names if len(name) == 1})
    builder.setupCFF("Hostile", {"FullName": "Hostile"},
                     {name: T2CharString(program=program(text)) for name, text in zip(names, texts)}, {})
    # fontTools' own bounding box would draw the accented characters, which
    # recurses without end on a seac naming itself.
    builder.font.recalcBBoxes = False
    data = io.BytesIO()
    builder.font["CFF "].cff.compile(data, builder.font)
    return data.getvalue()


def type1(case):
    return TYPE1["pfb"](TYPE1["glyph_font"](*(TYPE1_PLAIN + [TYPE1_CASES[case], TYPE1_ACCENTED_BASE])))


if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for case in TYPE1_CASES:
        with open(os.path.join(folder, case + ".pfb"), "wb") as out:
            out.write(type1(case))
        with open(os.path.join(folder, case + ".cff"), "wb") as out:
            out.write(cff(case))

#!/usr/bin/python3
# Writes small Type 1 fonts that seed the fontprogram fuzz target into the
# folder given as the argument: a PFB font with an accented character built
# from two components, a flex and a subroutine, and a hexadecimal PFA font
# with hint replacement and an empty glyph. The fonts are assembled by the
# builder of tests/data/pfb/make_hostile.py.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pfb"))
from make_hostile import FLEX_SUBRS, glyph_font, pfa, pfb  # noqa: E402

FLEX = ("0 500 hsbw 100 100 rmoveto 1 callsubr 0 0 rmoveto 2 callsubr 20 10 rmoveto 2 callsubr "
        "20 0 rmoveto 2 callsubr 20 -10 rmoveto 2 callsubr 20 -10 rmoveto 2 callsubr 20 0 rmoveto "
        "2 callsubr 20 10 rmoveto 2 callsubr 50 220 100 0 callsubr 0 100 rlineto closepath endchar")


def seeds():
    yield "type1-accented.pfb", pfb(glyph_font(
        ("A", "10 600 hsbw 0 0 rmoveto 300 700 rlineto 300 -700 rlineto closepath endchar"),
        ("acute", "30 300 hsbw 5 600 rmoveto 10 100 rlineto -40 0 rlineto closepath endchar"),
        ("Aacute", "10 600 hsbw 30 100 100 65 194 seac"),
        ("B", FLEX),
        ("space", "0 250 hsbw endchar"),
        subrs=FLEX_SUBRS))
    yield "type1-hinted.pfa", pfa(glyph_font(
        ("A", "0 500 hsbw 0 40 hstem 4 1 3 callothersubr pop callsubr 10 10 rmoveto 100 hlineto "
              "50 vlineto closepath endchar"),
        ("B", "endchar"),
        subrs=FLEX_SUBRS + ["0 50 hstem return"]))


if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

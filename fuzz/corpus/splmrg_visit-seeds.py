#!/usr/bin/env python3
# Makes the seeds of the splmrg_visit fuzz target from the split/merge
# copier's test files: two files one after the other, preceded by the two
# bytes that cut them apart (the first file's share of the rest, over
# 65,536, little-endian). Needs python3 only.
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "tests", "data", "splmrg")
OUT = os.path.join(HERE, "splmrg_visit")
PAIRS = [("resources", "resources"), ("duplicates", "resources"), ("annots", "actions"),
         ("actions", "duplicates"),
         # The library's private index of stamps and fonts: an equal stamp,
         # a different one, a font of one name that differs, an index
         # without fonts and a damaged level the second input meets.
         ("stamp_a", "stamp_a2"), ("stamp_a", "stamp_b"), ("stamp_courier", "stamp_a"),
         ("stamp_nofonts", "stamp_a2"), ("damaged_maker", "stamp_a")]

os.makedirs(OUT, exist_ok=True)
for first, second in PAIRS:
    with open(os.path.join(DATA, first + ".pdf"), "rb") as f:
        one = f.read()
    with open(os.path.join(DATA, second + ".pdf"), "rb") as f:
        two = f.read()
    share = len(one) * 65536 // (len(one) + len(two)) + 1
    with open(os.path.join(OUT, first + "+" + second), "wb") as f:
        f.write(bytes([share & 255, share >> 8]) + one + two)

#!/usr/bin/env python3
# Makes the seeds of the pdftrees fuzz target: small PDF files whose catalogs
# hold name trees (Dests, Names) and number trees (PageLabels), well formed and
# hostile (Kids cycles, shared subtrees, lying Limits, malformed pairs).
# Needs python3 only.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data"))
from pdfwriter import numbered_pdf  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdftrees")


SEEDS = {
    "balanced": {
        1: "<</Type /Catalog /Names <</Dests 2 0 R /EmbeddedFiles 5 0 R>> /PageLabels 6 0 R>>",
        2: "<</Kids [3 0 R 4 0 R]>>",
        3: "<</Limits [(a) (c)] /Names [(a) 1 (b) 2 (c) 3]>>",
        4: "<</Limits [(d) (f)] /Names [(d) 4 (e) 5 (f) 6]>>",
        5: "<</Names [<FEFF0061> 7 () 8]>>",
        6: "<</Kids [<</Limits [0 9] /Nums [0 <</S /r>> 5 <</S /D>>]>> <</Limits [10 20] /Nums [10 9]>>]>>",
    },
    "cycle": {
        1: "<</Type /Catalog /Dests 2 0 R /PageLabels 3 0 R>>",
        2: "<</Kids [2 0 R 3 0 R]>>",
        3: "<</Kids [2 0 R] /Nums [1 2]>>",
    },
    "shared": {
        1: "<</Type /Catalog /Dests 2 0 R>>",
        **{n: "<</Kids [%d 0 R %d 0 R]>>" % (n + 1, n + 1) for n in range(2, 30)},
        30: "<</Names [(z) 1]>>",
    },
    "malformed": {
        1: "<</Type /Catalog /Names <</Dests [(a) 1] /JavaScript 2 0 R>> /PageLabels <</Nums [1 2 3]>>>>",
        2: "<</Limits [(x)] /Names [(a) 1 (b)] /Kids 5>>",
    },
}

os.makedirs(HERE, exist_ok=True)
for name, objects in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as seed:
        seed.write(numbered_pdf(objects, b"1.7"))

#!/usr/bin/env python3
# Makes the seeds of the cvrn_views fuzz target: reference chains of one to
# six references and one to itself, nested arrays and dictionaries, strings
# in every text-string form (PDFDocEncoding, UTF-16BE and UTF-16LE with
# their marks, UTF-8 with its mark, a lone surrogate, an odd byte count),
# names with escapes, and a dictionary inside an object stream; and a page
# file of the page tests (tests/data/gtl/geometry.pdf).
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data"))
from pdfwriter import numbered_pdf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "cvrn_views")


def write(name, bodies):
    with open(os.path.join(OUT, name), "wb") as seed:
        seed.write(numbered_pdf(bodies))


os.makedirs(OUT, exist_ok=True)
chain = {1: b"<< /Type /Catalog /Pages 2 0 R /K 10 0 R /Kids [11 0 R 15 0 R 20 0 R null] >>",
         2: b"<< /Type /Pages /Kids [] /Count 0 >>", 15: b"42", 20: b"20 0 R"}
for number in range(10, 15):
    chain[number] = b"%d 0 R" % (number + 1)
write("chain", chain)
strings = b" ".join([b"(caf\\351 \\223q\\224)", b"<FEFF00E94E2D>", b"<FFFEE900>", b"<EFBBBFC3A9>",
                     b"<FEFF0054D8000069>", b"<FEFF005400>", b"(a\\177b)"])
write("values", {
    1: b"<< /Type /Catalog /Pages 2 0 R /Values 3 0 R /Nested [[[1 2.5 -0.125] << /A#20B /N#23x >>] true false] >>",
    2: b"<< /Type /Pages /Kids [] /Count 0 >>",
    3: b"[" + strings + b"]",
})
shutil.copy(os.path.join(HERE, "..", "..", "tests", "data", "gtl", "geometry.pdf"), os.path.join(OUT, "geometry"))

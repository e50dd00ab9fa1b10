#!/usr/bin/env python3
# Makes the seeds of the pdfpages fuzz target: small PDF files whose page
# trees are well formed (inherited boxes, rotation, resources, contents as a
# stream and as nested arrays) and hostile (Kids cycles, Parent loops, doubled
# Kids, lying or missing Count, self-containing Contents), plus the cairo and
# qpdf-made test files. Needs python3 only.
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pdfpages")
DATA = os.path.join(HERE, "..", "..", "tests", "data")
sys.path.insert(0, DATA)
from pdfwriter import write_pdf  # noqa: E402


def stream(data):
    return "<</Length %d>>\nstream\n%s\nendstream" % (len(data), data)


CATALOG = "<</Type /Catalog /Pages 2 0 R>>"

SEEDS = {
    "inherited": {
        1: CATALOG,
        2: "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 200 100] /Rotate 90"
        " /Resources <</Font <<>>>>>>",
        3: "<</Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [10 10 150 90]>>",
        4: "<</Type /Page /Parent 2 0 R /Rotate -90 /TrimBox [1 2 3] /Contents [7 0 R [8 0 R 7 0 R]]>>",
        5: "<</Type /Page /Parent 3 0 R /MediaBox [100 100 0 0] /Contents 7 0 R>>",
        6: "<</Type /Page /Parent 3 0 R /Contents 9 0 R>>",
        7: stream("0 0 m 10 10 l S"),
        8: stream("q 1 0 0 1 5 5 cm Q"),
        9: "[7 0 R 9 0 R]",
    },
    "cycle": {
        1: CATALOG,
        2: "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 3>>",
        3: "<</Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 2>>",
        4: "<</Type /Page /Parent 2 0 R>>",
    },
    "parentloop": {
        1: CATALOG,
        2: "<</Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R>>",
        3: "<</Type /Page /Parent 4 0 R>>",
        4: "<</Type /Pages /Parent 5 0 R /Kids [3 0 R]>>",
        5: "<</Type /Pages /Parent 4 0 R /Kids []>>",
    },
    "doubled": {
        1: CATALOG,
        **{n: "<</Type /Pages /Kids [%d 0 R %d 0 R] /Parent %d 0 R>>" % (n + 1, n + 1, n - 1)
           for n in range(2, 22)},
        22: "<</Type /Page /Parent 21 0 R>>",
    },
    "hugecount": {
        1: CATALOG,
        2: "<</Type /Pages /Kids [3 0 R] /Count 2147483647>>",
        3: "<</Type /Page /Parent 2 0 R /Contents 3 0 R>>",
    },
    "nocount": {
        1: CATALOG,
        2: "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count /N>>",
        3: "<</Type /Pages /Parent 2 0 R /Kids [6 0 R 6 0 R] /Count -3>>",
        4: "<</Type /Pages /Parent 2 0 R /Kids 12>>",
        5: "<</Type /Page /Parent 2 0 R>>",
        6: "<</Type /Page /Parent 3 0 R>>",
    },
}

os.makedirs(OUT, exist_ok=True)
for name, objects in SEEDS.items():
    write_pdf(os.path.join(OUT, name), [objects[n].encode("latin-1") for n in sorted(objects)])
for name in ("cairo.pdf", "objstm.pdf", "hybrid.pdf", "incremental.pdf"):
    shutil.copy(os.path.join(DATA, "pdffiles", name), os.path.join(OUT, name[:-4]))

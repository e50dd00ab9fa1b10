#!/usr/bin/env python3
# Makes the seeds of the annots fuzz target: the pikepdf fixtures of the
# annotation tests (tests/data/annotation/annots.py: direct Annots entries,
# mixed AP, Border with radii and dash, BS, BE with an integer I, MK with
# R 450) and small hostile files: an Annots entry naming its page, an
# appearance dictionary naming the annotation, a state that is the AP itself,
# lying and overlong dash arrays, a skewing Matrix, NoRotate on a turned page.
# Needs python3 with pikepdf.
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "annots")
DATA = os.path.join(HERE, "..", "..", "tests", "data")
sys.path.insert(0, DATA)
from pdfwriter import write_pdf  # noqa: E402

CATALOG = "<</Type /Catalog /Pages 2 0 R>>"
PAGES = "<</Type /Pages /Kids [3 0 R] /Count 1>>"
FORM = "<</Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [1 2 3 4 5 6] /Length 8>>\nstream\n0 0 m h f\nendstream"

SEEDS = {
    "hostile": {
        1: CATALOG,
        2: PAGES,
        3: "<</Type /Page /Parent 2 0 R /Rotate -270 /Annots [3 0 R 4 0 R 4 0 R 5 0 R 6 0 R 42 null]>>",
        4: "<</Subtype /Widget /Rect [9 9 1] /F 16 /AS /On /AP <</N <</On 7 0 R /Off 4 0 R>> /D 8 0 R"
        " /R <</On 8 0 R>> >> /MK <</R -450 /BG [1 2 3 4 5] /BC (x) /I 7 0 R>> /P 3 0 R>>",
        5: "<</Subtype /Circle /Rect [0 0 1e30 -1e30] /BS <</W /x /S /D /D 9>> /BE <</S /C /I 99>>"
        " /Border [1 2 3 [0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1]] /C [1 /x 3] /M (D:99999999)>>",
        6: "<</Subtype 6 0 R /AP 6 0 R /Border [0 0 1 [-1 2]]>>",
        7: FORM,
        8: "<</Type /XObject /Subtype /Form /BBox [0 0 0 0] /Length 0>>\nstream\n\nendstream",
    },
    "plain": {
        1: CATALOG,
        2: PAGES,
        3: "<</Type /Page /Parent 2 0 R /Rotate 90 /Annots [<</Subtype /Square /Rect [10 10 20 20]"
        " /C 0.5 /Border [5 5 2 [3 0]] /NM (n)>> 4 0 R]>>",
        4: "<</Subtype /Link /Rect [1 1 5 5] /F 28 /H /P /StructParent 2 /BS <</S /U /W 2>>>>",
    },
}

os.makedirs(OUT, exist_ok=True)
for name, objects in SEEDS.items():
    write_pdf(os.path.join(OUT, name), [objects[n].encode("latin-1") for n in sorted(objects)])
subprocess.run([sys.executable, os.path.join(DATA, "annotation", "annots.py"), "make", OUT], check=True)
os.replace(os.path.join(OUT, "fixtures.pdf"), os.path.join(OUT, "fixtures"))

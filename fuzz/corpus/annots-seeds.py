#!/usr/bin/env python3
# Makes the seeds of the annots fuzz target: the pikepdf fixtures of the
# annotation tests (tests/data/annotation/annots.py: direct Annots entries,
# mixed AP, Border with radii and dash, BS, BE with an integer I, MK with
# R 450) and small hostile files: an Annots entry naming its page, an
# appearance dictionary naming the annotation, a state that is the AP itself,
# lying and overlong dash arrays, a skewing Matrix, NoRotate on a turned page;
# the form fixture of the widget tests (tests/data/annotation/widgets.py) and
# widgets whose Parent chains loop or name the widget itself, with AA entries
# that are no dictionaries and an MK that is an action; drawing annotations of
# every kind (tests/data/annotation/drawings.py) and hostile ones: a cloudy
# circle of 10^7 points, leader lines a billion long, a border a million
# wide, odd vertex lists and ink strokes that are no arrays.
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
    "widgets": {
        1: "<</Type /Catalog /Pages 2 0 R /AcroForm <</Fields [7 0 R] /DA (/Helv 0 Tf 0 g) /FT /Btn>> >>",
        2: PAGES,
        3: "<</Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R 10 0 R]>>",
        4: "<</Subtype /Widget /Rect [0 0 9 9] /Parent 7 0 R /H /X /AA <</E 9 0 R /X 5 /D <<>> >>"
        " /A <</S /URI /URI (u)>> /AP <</N <</B 11 0 R /Off 11 0 R>> >> >>",
        5: "<</Subtype /Widget /Rect [0 0 9 9] /FT /Btn /AS /On /V /Yes /Kids 3 /AP <</N <</Yes 11 0 R"
        " /Off 11 0 R>> /D 11 0 R>> /MK <</CA (c) /R 90 /BG [0.5]>> >>",
        6: "<</Subtype /Widget /Rect [0 0 9 9] /Parent 8 0 R /H /P>>",
        7: "<</FT /Btn /Ff 32768 /V /B /Kids [4 0 R] /Parent 8 0 R>>",
        8: "<</Parent 7 0 R /Kids [6 0 R 7 0 R]>>",
        9: "<</S /JavaScript /JS (1;) /Next 9 0 R>>",
        10: "<</Subtype /Widget /Rect [0 0 9 9] /Parent 10 0 R /FT /Tx /Ff 4096 /MK 9 0 R>>",
        11: FORM,
    },
    "drawings": {
        1: CATALOG,
        2: PAGES,
        3: "<</Type /Page /Parent 2 0 R /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]>>",
        4: "<</Subtype /Circle /Rect [0 0 1e7 1e7] /C [0] /IC [1 2] /BE <</S /C /I 2>> /RD [1e8 -1 2]>>",
        5: "<</Subtype /Line /Rect [5 5 5 5] /L [1 2 1 2] /LE /OpenArrow /LL -1e9 /LLE (x) /LLO 3"
        " /Cap 1 /CP 7 /CO [1]>>",
        6: "<</Subtype /PolyLine /Rect [0 0 1 1] /Vertices [1 2 3] /LE [/Slash /Diamond /Butt] /BS <</W 1e6>>>>",
        7: "<</Subtype /Ink /Rect [0 0 1 1] /InkList [[1 2 3 4 5 6 7] [[1 2]] 5 [1e30 -1e30 0 0]] /BS <</W 3>>>>",
        8: "<</Subtype /Polygon /Rect [0 0 0 0] /Vertices 4 0 R /IC [0 0 0 0 0]>>",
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
subprocess.run([sys.executable, os.path.join(DATA, "annotation", "widgets.py"), "make", OUT], check=True)
os.replace(os.path.join(OUT, "forms.pdf"), os.path.join(OUT, "forms"))
subprocess.run([sys.executable, os.path.join(DATA, "annotation", "drawings.py"), os.path.join(DATA, "annotation"),
                "make", os.path.join(OUT, "drawing-kinds")], check=True)

#!/usr/bin/env python3
"""Writes a small PDF file whose pages take their boxes, rotation and
resources from intermediate nodes: the root holds the media box and the
resources, one node the rotation and a crop box, a page overrides the media
box. qpdf rewrites it (make.sh). Usage: inherited.py OUT.pdf"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402

OBJECTS = {
    1: "<</Type /Catalog /Pages 2 0 R>>",
    2: "<</Type /Pages /Kids [3 0 R 4 0 R 9 0 R] /Count 5 /MediaBox [0 0 400 500]"
    " /Resources 10 0 R>>",
    3: "<</Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /Rotate 270"
    " /CropBox [10 10 390 490]>>",
    4: "<</Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2>>",
    5: "<</Type /Page /Parent 3 0 R /Contents 11 0 R>>",
    6: "<</Type /Page /Parent 3 0 R /Contents 11 0 R /Rotate 0>>",
    7: "<</Type /Page /Parent 4 0 R /Contents 11 0 R /MediaBox [0 0 200 300]>>",
    8: "<</Type /Page /Parent 4 0 R /Contents 11 0 R /Resources <</ProcSet [/PDF]>>>>",
    9: "<</Type /Page /Parent 2 0 R /Contents 11 0 R /Rotate -90>>",
    10: "<</ProcSet [/PDF /Text]>>",
    11: "<</Length 15>>\nstream\n0 0 m 50 50 l S\nendstream",
}

write_pdf(sys.argv[1], [OBJECTS[n].encode("latin-1") for n in sorted(OBJECTS)], b"1.4")

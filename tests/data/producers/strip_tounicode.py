#!/usr/bin/python3
"""Writes a copy of a PDF file whose fonts have no ToUnicode map, for the
tests of guessed text:

    strip_tounicode.py IN.pdf OUT.pdf
"""

import sys

import pikepdf

with pikepdf.open(sys.argv[1]) as pdf:
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Dictionary) and "/ToUnicode" in obj:
            del obj["/ToUnicode"]
    pdf.save(sys.argv[2])

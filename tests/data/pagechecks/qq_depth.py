#!/usr/bin/python3
"""Prints, for each page of the PDF file named by the argument, its number,
the lowest depth of saves its content reaches (below 0: a restore without a
save) and the depth it ends with, as pikepdf's content parser reads all its
Contents. Needs python3-pikepdf.

Usage: qq_depth.py file.pdf
"""
import sys

import pikepdf

with pikepdf.open(sys.argv[1]) as pdf:
    for number, page in enumerate(pdf.pages, 1):
        depth = lowest = 0
        for _, operator in pikepdf.parse_content_stream(page):
            if operator == pikepdf.Operator('q'):
                depth += 1
            elif operator == pikepdf.Operator('Q'):
                depth -= 1
                lowest = min(lowest, depth)
        print(number, lowest, depth)

#!/usr/bin/python3
"""Writes a copy of a PDF file whose pages have no annotations, the page
content alone, with pikepdf (python3-pikepdf): what a copy of the pages'
content is drawn against.

Usage: without_annots.py IN OUT
"""
import sys

import pikepdf


def main():
    source, target = sys.argv[1:3]
    with pikepdf.open(source) as pdf:
        for page in pdf.pages:
            if "/Annots" in page.obj:
                del page.obj["/Annots"]
        pdf.save(target, static_id=True)


main()

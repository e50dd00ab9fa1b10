#!/usr/bin/python3
"""Puts rewritten page content into a copy of a PDF file with pikepdf
(python3-pikepdf), for the tests that render rewritten pages.

Usage: replace_contents.py IN DIR OUT PAGES. Page N (from 1) gets the
content in DIR/N.bin when that file exists, as one new stream; other pages
keep theirs. Prints the number of pages replaced, or "unopened" when pikepdf
cannot read IN or finds fewer than PAGES pages in it (a damaged file it
repairs otherwise).
"""
import os
import sys

import pikepdf


def main():
    source, directory, target, pages = sys.argv[1:5]
    try:
        pdf = pikepdf.open(source)
    except Exception:
        print("unopened")
        return
    if len(pdf.pages) < int(pages):
        print("unopened")
        return
    replaced = 0
    for number, page in enumerate(pdf.pages, 1):
        path = os.path.join(directory, "%d.bin" % number)
        if os.path.exists(path):
            with open(path, "rb") as f:
                page.Contents = pdf.make_stream(f.read())
            replaced += 1
    pdf.save(target, static_id=True)
    print(replaced)


main()

#!/usr/bin/python3
"""Puts the pages of a PDF file four to a sheet with pikepdf, for the n-up
benchmark: each page made a form XObject (Page.as_form_xobject) and laid
over a quarter of a sheet as large as the first page (Page.add_overlay).

Usage: nup.py OUT IN   (needs python3-pikepdf)
"""
import sys

import pikepdf

source = pikepdf.open(sys.argv[2])
output = pikepdf.new()
left, bottom, right, top = (float(v) for v in source.pages[0].trimbox)
width, height = right - left, top - bottom
for first in range(0, len(source.pages), 4):
    output.add_blank_page(page_size=(width, height))
    sheet = output.pages[-1]
    for index, page in enumerate(source.pages[first:first + 4]):
        x, y = index % 2 * width / 2, height / 2 * (1 - index // 2)
        form = output.copy_foreign(page.as_form_xobject())
        sheet.add_overlay(form, pikepdf.Rectangle(x, y, x + width / 2, y + height / 2))
output.save(sys.argv[1])

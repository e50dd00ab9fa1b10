#!/usr/bin/python3
"""Cuts a page of an n-up output, rendered at 144 dpi, into its cells and
compares each with the 72 dpi render of the input page it holds, both of
their crop boxes: prints,
per cell, the share of the cell's pixels where some channel differs by more
than 16 levels (1.0 when a render fails or the cell leaves the page).

Usage: compare_nup.py output.pdf output-page input.pdf page,x,y ...
       (x and y: the cell's upper-left pixel in the 144 dpi render;
        needs poppler-utils and python3-pil)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops


def render(pdf, page, dpi, folder, name):
    base = os.path.join(folder, name)
    subprocess.run(["pdftoppm", "-cropbox", "-r", str(dpi), "-f", str(page), "-l", str(page), "-singlefile", pdf, base],
                   check=False, capture_output=True)
    try:
        return Image.open(base + ".ppm").convert("RGB")
    except OSError:
        return None


output, output_page, source = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with tempfile.TemporaryDirectory() as folder:
    sheet = render(output, output_page, 144, folder, "sheet")
    for cell in sys.argv[4:]:
        page, x, y = (int(v) for v in cell.split(","))
        alone = render(source, page, 72, folder, "page%d" % page)
        if sheet is None or alone is None or x + alone.width > sheet.width or y + alone.height > sheet.height:
            print(1.0)
            continue
        cut = sheet.crop((x, y, x + alone.width, y + alone.height))
        difference = ImageChops.difference(cut, alone).convert("RGB")
        far = sum(1 for pixel in difference.getdata() if max(pixel) > 16)
        print(far / (alone.width * alone.height))

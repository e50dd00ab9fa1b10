#!/usr/bin/python3
"""Writes cairo-text.pdf as a python3-cairo program shows text: Latin, Greek
and Cyrillic in DejaVu Sans (fonts-dejavu-core), Japanese, Chinese and
Korean in Noto Sans CJK (fonts-noto-cjk), which cairo embeds as a CFF
CID-keyed subset under Identity-H.

    cairo_text.py OUT.pdf
"""
import sys

import cairo

surface = cairo.PDFSurface(sys.argv[1], 400, 300)
# A fixed date: the same program gives the same file.
surface.set_metadata(cairo.PDFMetadata.CREATE_DATE, "2023-11-14T22:13:20Z")
context = cairo.Context(surface)
y = 40
for face, size, lines in (("DejaVu Sans", 12, ["The quick brown fox jumps over the lazy dog.",
                                               "Greek: αβγ δέλτα, Cyrillic: съешь ещё",
                                               "Numbers 1,234.56 and (brackets) ok"]),
                          ("Noto Sans CJK JP", 14, ["日本語のテキスト 東京", "中文 漢字 한국어"])):
    context.select_font_face(face)
    context.set_font_size(size)
    for line in lines:
        context.move_to(30, y)
        context.show_text(line)
        y += 2 * size
context.show_page()
surface.finish()

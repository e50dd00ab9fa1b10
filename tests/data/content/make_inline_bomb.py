#!/usr/bin/python3
"""Writes a PDF file with pikepdf (python3-pikepdf) whose one page paints
inline images that inflate twice over (/F [/Fl /Fl]) to 256 MB of zeros
each from a few kilobytes: four without /H, whose size is unknown, and one
whose /W and /H give 10^10 bytes. A reader that decodes them to their end, or
to their size, spends minutes on the page. Usage: make_inline_bomb.py OUT."""

import sys
import zlib

import pikepdf

DECODED = 1 << 28
PIECE = 1 << 20


def double_flate():
    inner = zlib.compressobj(9)
    zeros = bytes(PIECE)
    data = b"".join(inner.compress(zeros) for _ in range(DECODED // PIECE)) + inner.flush()
    return zlib.compress(data, 9)


def main():
    data = double_flate()
    unknown = b"BI /W 1024 /BPC 8 /CS /G /F [/Fl /Fl] ID " + data + b" EI\n"
    huge = b"BI /W 100000 /H 100000 /BPC 8 /CS /G /F [/Fl /Fl] ID " + data + b" EI\n"
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    pdf.pages[0].Contents = pdf.make_stream(b"q 10 0 0 10 0 0 cm\n" + unknown * 4 + huge + b"Q 0 0 m 1 1 l S")
    pdf.save(sys.argv[1], static_id=True)


main()

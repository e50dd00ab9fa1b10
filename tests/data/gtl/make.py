#!/usr/bin/python3
"""Makes the files of the page tests of the assembly layer.

Usage: make.py            (needs python3-pikepdf and qpdf; the outputs are
                           committed)

  geometry.pdf     eight pages of media box 0 0 612 792, rotated 0, 90, 180
                   and 270, each once without crop box and once with the
                   crop box 30 40 400 500; each shows a gray frame
  balanced.pdf     one page whose content saves three times, scales by a
                   half from (20, 20) and fills a blue square, then restores
  unbalanced.pdf   balanced.pdf written by qpdf --qdf with the three
                   restores cut out and the file mended by fix-qdf: the
                   saves and the scaling stay open at the end of the content
"""
import os
import subprocess

import pikepdf
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME = b"0.5 g 0 0 612 792 re 5 5 602 782 re f*\n"
SAVED = b"q q q 0.5 0 0 0.5 20 20 cm 0 0 1 rg 0 0 300 300 re f\n"
RESTORES = b"Q Q Q\n"


def new_page(pdf, content, **entries):
    page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 612, 792]),
                                   Contents=pdf.make_stream(content), **entries))
    pdf.pages.append(page)


def geometry():
    pdf = pikepdf.new()
    for rotate in (0, 90, 180, 270):
        new_page(pdf, FRAME, Rotate=rotate)
        new_page(pdf, FRAME, Rotate=rotate, CropBox=Array([30, 40, 400, 500]))
    pdf.save(os.path.join(HERE, "geometry.pdf"), static_id=True)


def saves():
    pdf = pikepdf.new()
    new_page(pdf, SAVED + RESTORES)
    balanced = os.path.join(HERE, "balanced.pdf")
    pdf.save(balanced, static_id=True)
    qdf = subprocess.run(["qpdf", "--qdf", "--static-id", balanced, "-"], check=True,
                         stdout=subprocess.PIPE).stdout
    assert qdf.count(RESTORES) == 1
    edited = qdf.replace(RESTORES, b"")
    with open(os.path.join(HERE, "unbalanced.pdf"), "wb") as out:
        out.write(subprocess.run(["fix-qdf"], input=edited, check=True, stdout=subprocess.PIPE).stdout)


geometry()
saves()

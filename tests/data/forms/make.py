#!/usr/bin/python3
# Makes the text-field fixtures of the form tests with pikepdf
# (python3-pikepdf) and pdflatex (hyperref). The outputs are committed, and
# not named as PDF files: the tests that take every PDF file of the test
# data draw it before and after storing its annotations or copying its
# pages, and these forms change how they are drawn (see each).
#
#   hyperref-text.bin  pdflatex with hyperref: a single-line, a multiline, a
#                      password, a comb field of MaxLen 5 and a right-aligned
#                      field, each with a value; the annotation model drops the
#                      widgets' /BS << /S /S /W 1 >> when it stores them
#   inherit.bin   one page; AcroForm has /DA and /Q 1. Sub form "group"
#                 (/DA of its own) holds "plain" (inherits DA and Q) and
#                 "own" (/DA, /Q 2, /MaxLen 20); top-level "utf16" has a
#                 UTF-16 value, "pdfdoc" a PDFDocEncoding one, "stream" its
#                 value in a Flate stream, "empty" no /V; the widgets of
#                 "group.plain" are kids, the others are merged. No widget
#                 has an appearance: readers draw the values from /DA, which
#                 copied pages without the form cannot
import os
import shutil
import subprocess
import tempfile
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))

HYPERREF = r"""\documentclass{article}
\usepackage[unicode=false]{hyperref}
\pdfinfoomitdate=1 \pdftrailerid{} \pdfsuppressptexinfo=-1
\begin{document}
\begin{Form}
\TextField[name=single,value=Basel,width=4cm]{Single}\par
\TextField[name=multi,multiline=true,value=Two lines,width=4cm,height=2cm]{Multi}\par
\TextField[name=secret,password=true,value=hidden,width=4cm]{Secret}\par
\TextField[name=comb,comb=true,maxlen=5,value=12345,width=4cm]{Comb}\par
\TextField[name=right,align=2,value=Right,width=4cm]{Right}
\end{Form}
\end{document}
"""


def make_hyperref():
    if shutil.which("pdflatex") is None:
        return
    with tempfile.TemporaryDirectory() as work:
        open(os.path.join(work, "form.tex"), "w").write(HYPERREF)
        subprocess.run(["pdflatex", "-interaction=batchmode", "form.tex"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH="0", FORCE_SOURCE_DATE="1"))
        shutil.copy(os.path.join(work, "form.pdf"), os.path.join(here, "hyperref-text.bin"))


def widget(pdf, page, rect, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), P=page.obj,
                                        F=4, **entries))


def make_inherit():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0]
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    group = pdf.make_indirect(Dictionary(T=String("group"), FT=Name.Tx, DA=String("/Helv 11 Tf 0 g")))
    plain = pdf.make_indirect(Dictionary(T=String("plain"), Parent=group, V=String("inherits")))
    plain_widget = widget(pdf, page, [10, 250, 150, 270], Parent=plain)
    plain.Kids = Array([plain_widget])
    own = widget(pdf, page, [10, 220, 150, 240], T=String("own"), Parent=group, V=String("mine"),
                 DA=String("/Helv 8 Tf 1 0 0 rg"), Q=2, MaxLen=20)
    group.Kids = Array([plain, own])
    utf16 = widget(pdf, page, [10, 190, 150, 210], T=String("utf16"), FT=Name.Tx,
                   V=String("Grüße 😀 Ωmega"))
    pdfdoc = widget(pdf, page, [10, 160, 150, 180], T=String("pdfdoc"), FT=Name.Tx,
                    V=pikepdf.String(b"caf\xe9 \x85 ok"))
    value = pdf.make_stream(zlib.compress(b"streamed value"), Filter=Name.FlateDecode)
    stream = widget(pdf, page, [10, 130, 150, 150], T=String("stream"), FT=Name.Tx, V=value)
    empty = widget(pdf, page, [10, 100, 150, 120], T=String("empty"), FT=Name.Tx)
    page.Annots = Array([plain_widget, own, utf16, pdfdoc, stream, empty])
    pdf.Root.AcroForm = pdf.make_indirect(Dictionary(
        Fields=Array([group, utf16, pdfdoc, stream, empty]), DA=String("/Helv 9 Tf 0 0 1 rg"), Q=1,
        DR=Dictionary(Font=Dictionary(Helv=helv))))
    pdf.save(os.path.join(here, "inherit.bin"), static_id=True)


if __name__ == "__main__":
    make_inherit()
    make_hyperref()

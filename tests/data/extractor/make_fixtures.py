#!/usr/bin/python3
"""Makes the files of the extractor tests with pikepdf (python3-pikepdf) and
pdflatex (texlive-latex-base, texlive-latex-extra for hyperref). The outputs
are committed; the tests need none of these tools to read them, only to
compare with them.

    forms.pdf      text in forms nested three deep, each painting its child
                   twice, beside the page's own text; an image painted by
                   the innermost form and one by the page
    tiling.pdf   a coloured tiling pattern whose cell holds text, filled
                   twice, and an uncoloured one
    labels.pdf     page labels: prefix only, /St 1994 /S /R, /S /a from 28,
                   /St 2000 /S /A, /St 2147483647 /S /D
    outline.pdf    an outline 25 levels deep beside a closed branch, and two
                   attachments
    labels-tree.pdf  page labels in two leaves: pages 6 to 9 fall between
                   them, under the first leaf's last label
    latex-labels.pdf  pdflatex with hyperref: roman front matter, then
                   arabic pages

With --hostile, writes instead into OUTDIR the hostile files the tests make
when they run (the chain alone takes 18 MB):

    hostile-*.pdf  a pattern whose cell selects itself, a chain of 100,000
                   forms, a chain of 30 forms painting the next twice, and
                   an outline whose /Next leads back

    make_fixtures.py [OUTDIR]
    make_fixtures.py --hostile OUTDIR
"""

import os
import subprocess
import sys
import tempfile

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

HERE = os.path.dirname(os.path.abspath(__file__))
HOSTILE = len(sys.argv) > 2 and sys.argv[1] == "--hostile"
OUT = sys.argv[-1] if len(sys.argv) > 1 else HERE


def new_pdf(pages=1):
    pdf = pikepdf.new()
    for _ in range(pages):
        pdf.add_blank_page(page_size=(300, 200))
    return pdf


def helvetica(pdf):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))


def text(words, x, y, size=10):
    return f"BT /F1 {size} Tf {x} {y} Td ({words}) Tj ET\n"


def form(pdf, content, resources):
    return pdf.make_indirect(Stream(pdf, content.encode(), Type=Name.XObject, Subtype=Name.Form,
                                    BBox=[0, 0, 300, 200], Resources=resources))


def image(pdf, rgb):
    return pdf.make_indirect(Stream(pdf, bytes(rgb) * 4, Type=Name.XObject, Subtype=Name.Image, Width=2,
                                    Height=2, ColorSpace=Name.DeviceRGB, BitsPerComponent=8))


def save(pdf, name):
    pdf.save(os.path.join(OUT, name), static_id=True, compress_streams=False)


def forms():
    pdf = new_pdf()
    font = helvetica(pdf)
    leaf = form(pdf, text("leaf", 20, 20) + "q 20 0 0 20 120 20 cm /Im Do Q\n",
                Dictionary(Font=Dictionary(F1=font), XObject=Dictionary(Im=image(pdf, [255, 0, 0]))))
    middle = form(pdf, "/L Do q 1 0 0 1 0 40 cm /L Do Q\n", Dictionary(XObject=Dictionary(L=leaf)))
    outer = form(pdf, text("outer", 200, 20) + "/M Do q 1 0 0 1 60 0 cm /M Do Q\n",
                 Dictionary(Font=Dictionary(F1=font), XObject=Dictionary(M=middle)))
    page = pdf.pages[0]
    page.Resources = Dictionary(Font=Dictionary(F1=font), XObject=Dictionary(O=outer, Im=image(pdf, [0, 0, 255])))
    page.Contents = pdf.make_stream((text("before", 20, 180) + "/O Do\nq 10 0 0 10 250 150 cm /Im Do Q\n" +
                                     text("after", 20, 160)).encode())
    save(pdf, "forms.pdf")


def tiling(pdf, content, paint, resources, matrix=(1, 0, 0, 1, 0, 0)):
    return pdf.make_indirect(Stream(pdf, content.encode(), PatternType=1, PaintType=paint, TilingType=1,
                                    BBox=[0, 0, 300, 200], XStep=300, YStep=200, Matrix=list(matrix),
                                    Resources=resources))


def patterns():
    pdf = new_pdf()
    font = helvetica(pdf)
    fonts = Dictionary(Font=Dictionary(F1=font))
    coloured = tiling(pdf, "0 0 1 rg " + text("cell", 30, 100), 1, fonts)
    uncoloured = tiling(pdf, text("stencil", 30, 60), 2, fonts)
    page = pdf.pages[0]
    page.Resources = Dictionary(Font=Dictionary(F1=font), Pattern=Dictionary(C=coloured, U=uncoloured),
                                ColorSpace=Dictionary(UG=Array([Name.Pattern, Name.DeviceGray])))
    page.Contents = pdf.make_stream((text("page", 30, 180) + "/Pattern cs /C scn 0 0 300 200 re f\n" +
                                     "/UG cs 0.5 /U scn 0 0 300 200 re f\n").encode())
    save(pdf, "tiling.pdf")


def labels():
    pdf = new_pdf(12)
    font = helvetica(pdf)
    for number, page in enumerate(pdf.pages):
        page.Resources = Dictionary(Font=Dictionary(F1=font))
        page.Contents = pdf.make_stream(text(f"page {number + 1}", 20, 100).encode())
    pdf.Root.PageLabels = Dictionary(Nums=Array([
        0, Dictionary(P=pikepdf.String("Cover")),
        2, Dictionary(S=Name.R, St=1994),
        4, Dictionary(S=Name.a, St=28),
        6, Dictionary(S=Name.A, St=2000),
        8, Dictionary(S=Name.D, St=2147483647, P=pikepdf.String("N-")),
    ]))
    save(pdf, "labels.pdf")


def labels_tree():
    pdf = new_pdf(12)
    leaves = [
        Dictionary(Limits=Array([0, 4]), Nums=Array([0, Dictionary(S=Name.D), 4, Dictionary(S=Name.r)])),
        Dictionary(Limits=Array([9, 9]), Nums=Array([9, Dictionary(S=Name.D, P=pikepdf.String("B-"))])),
    ]
    pdf.Root.PageLabels = Dictionary(Kids=Array([pdf.make_indirect(leaf) for leaf in leaves]))
    save(pdf, "labels-tree.pdf")


def outline():
    pdf = new_pdf()
    with pdf.open_outline(max_depth=100) as tree:
        top = pikepdf.OutlineItem("Deep 1", 0)
        tree.root.append(top)
        node = top
        for level in range(2, 26):
            child = pikepdf.OutlineItem(f"Deep {level}", 0)
            node.children.append(child)
            node = child
        closed = pikepdf.OutlineItem("Closed", 0)
        closed.children.append(pikepdf.OutlineItem("Hidden", 0))
        closed.is_closed = True
        tree.root.append(closed)
        tree.root.append(pikepdf.OutlineItem("Last", 0))
    for name, data in (("a.txt", b"first"), ("b.txt", b"second")):
        pdf.attachments[name] = pikepdf.AttachedFileSpec(pdf, data, filename=name)
    save(pdf, "outline.pdf")


def latex_labels():
    source = r"""\documentclass{article}
\usepackage{hyperref}
\begin{document}
\pagenumbering{roman}
Front matter one.\newpage Front matter two.\newpage Front matter three.\newpage
\pagenumbering{arabic}
Body one.\newpage Body two.
\end{document}
"""
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "labels.tex"), "w") as out:
            out.write(source)
        env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000", FORCE_SOURCE_DATE="1")
        subprocess.run(["pdflatex", "-interaction=batchmode", "labels.tex"], cwd=work, check=True, env=env,
                       stdout=subprocess.DEVNULL)
        with open(os.path.join(work, "labels.pdf"), "rb") as made, \
                open(os.path.join(OUT, "latex-labels.pdf"), "wb") as out:
            out.write(made.read())


def hostile():
    pdf = new_pdf()
    font = helvetica(pdf)
    cell = pdf.make_indirect(Stream(pdf, b"", PatternType=1, PaintType=1, TilingType=1, BBox=[0, 0, 20, 20],
                                    XStep=20, YStep=20))
    cell.Resources = Dictionary(Font=Dictionary(F1=font), Pattern=Dictionary(P=cell))
    cell.write(("/Pattern cs /P scn 0 0 20 20 re f " + text("cell", 0, 0)).encode())
    pdf.pages[0].Resources = Dictionary(Pattern=Dictionary(P=cell))
    pdf.pages[0].Contents = pdf.make_stream(b"/Pattern cs /P scn 0 0 300 200 re f")
    save(pdf, "hostile-pattern.pdf")

    for name, length, paint in (("hostile-chain.pdf", 100000, "/X Do"), ("hostile-doubling.pdf", 30,
                                                                          "/X Do /X Do")):
        pdf = new_pdf()
        font = helvetica(pdf)
        child = form(pdf, text("leaf", 10, 10), Dictionary(Font=Dictionary(F1=font)))
        for _ in range(length - 1):
            child = form(pdf, paint, Dictionary(XObject=Dictionary(X=child)))
        pdf.pages[0].Resources = Dictionary(XObject=Dictionary(X=child))
        pdf.pages[0].Contents = pdf.make_stream(b"/X Do")
        pdf.save(os.path.join(OUT, name), static_id=True, compress_streams=True,
                 object_stream_mode=pikepdf.ObjectStreamMode.generate)

    pdf = new_pdf()
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    first = pdf.make_indirect(Dictionary(Title=pikepdf.String("One"), Parent=root))
    second = pdf.make_indirect(Dictionary(Title=pikepdf.String("Two"), Parent=root, Next=first))
    first.Next = second
    root.First, root.Last = first, second
    pdf.Root.Outlines = root
    save(pdf, "hostile-outline.pdf")


if __name__ == "__main__":
    if HOSTILE:
        hostile()
        sys.exit(0)
    forms()
    patterns()
    labels()
    labels_tree()
    outline()
    latex_labels()

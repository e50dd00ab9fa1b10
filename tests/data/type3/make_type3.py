#!/usr/bin/python3
"""Writes type3.pdf: Type 3 fonts whose glyphs stroke lines, paint an image
mask under a matrix, paint a form (whose content fills its BBox) and show
text in a nested font, and one of the same glyphs under a FontMatrix whose
a is 0."""

import pikepdf

pdf = pikepdf.new()
image = pdf.make_stream(b"\x00", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=1, Height=1,
                        ImageMask=True, BitsPerComponent=1)
form = pdf.make_stream(b"0 0 20 20 re f", Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                       BBox=[0, 0, 20, 20], Matrix=[1, 0, 0, 1, 0, 0])
helvetica = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
procs = {
    "line": b"100 0 d0 5 w 10 0 m 90 0 l S",
    # Round joins: a miter reaches beyond the half line width the box adds.
    "slant": b"100 0 d0 3 w 1 J 1 j 10 10 m 80 90 l 20 70 l S",
    "image": b"100 0 d0 q 60 0 0 30 10 20 cm /Im Do Q",
    "form": b"100 0 d0 q 2 0 0 2 5 5 cm /Fm Do Q",
    "text": b"100 0 d0 BT /H 50 Tf 0 10 Td (Ab) Tj ET",
}
names = list(procs)


def font(matrix):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontMatrix=matrix, FontBBox=[0, 0, 0, 0],
        CharProcs=pikepdf.Dictionary({"/" + n: pdf.make_stream(p) for n, p in procs.items()}),
        Encoding=pikepdf.Dictionary(Differences=[65] + [pikepdf.Name("/" + n) for n in names]),
        FirstChar=65, LastChar=65 + len(names) - 1, Widths=[100] * len(names),
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im=image, Fm=form),
                                     Font=pikepdf.Dictionary(H=helvetica))))


content = b"BT /T 24 Tf 20 100 Td (ABCDE) Tj /Z 24 Tf 0 -50 Td (ABCDE) Tj ET"
page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 200], Contents=pdf.make_stream(content),
                          Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(
                              T=font([0.001, 0, 0, 0.001, 0, 0]), Z=font([0, 0, 0, 0.001, 0, 0]))))
pdf.pages.append(pikepdf.Page(page))
pdf.save("type3.pdf")

#!/usr/bin/python3
"""Writes a file of Type 3 glyph procedures that differ in how their metrics
come: "d0" and "d1" first, state operators before the metrics, painting
before them, and none at all. The procedures of one font are shown on its
one page.

Usage: make_metrics.py OUTPUT.pdf   (needs python3-pikepdf)
"""

import sys

import pikepdf

PROCEDURES = {
    "colored": b"500 0 d0 0 0 400 700 re f",
    "shape": b"600 0 0 -10 550 720 d1 0 0 550 700 re f",
    "vertical": b"0 -900 d0 0 0 100 100 re f",
    "late": b"q 1 0 0 1 5 5 cm 0 0 10 10 re Q 2 w 1 J 750 0 0 0 700 650 d1 0 0 700 650 re f",
    "reals": b"333.5 0 -12.25 -250.5 321 710.75 d1 0 0 300 700 re f",
    "painting": b"0 0 m 100 100 l S 400 0 d0",
    "text": b"BT ET 400 0 d0",
    "none": b"0 0 100 100 re f",
    "empty": b"",
}


def main(output):
    pdf = pikepdf.new()
    names = list(PROCEDURES)
    font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        FontBBox=[0, -250, 800, 750],
        CharProcs=pikepdf.Dictionary({"/" + n: pdf.make_stream(p) for n, p in PROCEDURES.items()}),
        Encoding=pikepdf.Dictionary(Differences=[65] + [pikepdf.Name("/" + n) for n in names]),
        FirstChar=65, LastChar=65 + len(names) - 1, Widths=[500] * len(names),
        Resources=pikepdf.Dictionary()))
    content = b"BT /T 20 Tf 20 40 Td (" + bytes(range(65, 65 + len(names))) + b") Tj ET"
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 300, 100],
                              Contents=pdf.make_stream(content),
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(T=font)))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(output, static_id=True)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""pikepdf's view of stamp annotations, for the stamp tests.

  stamps.py make FILE       writes the stamp fixture: one page of stamps with
                            predefined names (with and without "SB"), custom
                            names, a Name that is a string, /Rotate 90, 450,
                            45 and -90, /CA and appearances of their own
  stamps.py diff SRC OUT    per stamp of the first page whose dictionary
                            changed, its index and the keys that differ
                            (indirect objects compare by number)
  stamps.py forms FILE      per stamp with an appearance: page, index, Name, the number of its
                            normal appearance, and for an opacity wrapper the
                            CA of its R0 state and the number of the form it
                            paints (and whether that is a wrapper too), else
                            "-"; then the Matrix of the appearance, its
                            numbers joined by commas
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name


def appearance(pdf, matrix=None):
    form = pdf.make_stream(b"0 0 1 rg 0 0 10 10 re f", Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 10, 10])
    if matrix is not None:
        form.Matrix = matrix
    return form


def stamp(pdf, rect, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Stamp, Rect=rect, F=4, P=pdf.pages[0].obj,
                                        T=pikepdf.String("Reviewer"), **entries))


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 400))
    pdf.pages[0].obj.Annots = Array([
        stamp(pdf, [10, 10, 60, 30], Name=Name("/Approved"), CA=0.5, C=[0, 1, 0],
              AP=Dictionary(N=appearance(pdf))),
        stamp(pdf, [10, 40, 60, 60], Name=Name("/SBNotApproved"), Rotate=90,
              AP=Dictionary(N=appearance(pdf, [1, 0, 0, 1, 0, 0]))),
        stamp(pdf, [10, 70, 60, 90], Name=Name("/OurOwnMark"), Rotate=450,
              Contents=pikepdf.String("custom")),
        stamp(pdf, [10, 100, 60, 120], Name=Name("/SBConfidential"), Rotate=45),
        stamp(pdf, [10, 130, 60, 150], Rotate=-90, CA=0.25),
        stamp(pdf, [10, 160, 60, 180], Name=pikepdf.String("SBDraft")),
    ])
    pdf.save(path, static_id=True)


def same(one, two):
    if isinstance(one, pikepdf.Object) and one.is_indirect:
        return isinstance(two, pikepdf.Object) and two.is_indirect and one.objgen == two.objgen
    if isinstance(one, pikepdf.Dictionary):
        return (isinstance(two, pikepdf.Dictionary) and set(one.keys()) == set(two.keys())
                and all(same(one[k], two[k]) for k in one.keys()))
    if isinstance(one, pikepdf.Array):
        return isinstance(two, pikepdf.Array) and len(one) == len(two) and all(
            same(a, b) for a, b in zip(one, two))
    try:
        return float(one) == float(two)
    except (TypeError, ValueError):
        return str(one) == str(two)


def diff(source_path, result_path):
    with pikepdf.open(source_path) as source, pikepdf.open(result_path) as result:
        before, after = source.pages[0].obj.Annots, result.pages[0].obj.Annots
        for index, (a, b) in enumerate(zip(before, after)):
            keys = sorted(k for k in set(a.keys()) | set(b.keys())
                          if k not in a or k not in b or not same(a[k], b[k]))
            if keys:
                print(index, " ".join(k[1:] for k in keys))


def wrapper_state(form):
    try:
        return form.Resources.ExtGState.R0
    except (AttributeError, KeyError):
        return None


def matrix(form):
    if "/Matrix" not in form:
        return "-"
    return ",".join("%g" % float(v) for v in form.Matrix)


def forms(path):
    with pikepdf.open(path) as pdf:
        for page_index, page in enumerate(pdf.pages):
            for index, annot in enumerate(page.obj.get("/Annots", [])):
                if annot.get("/Subtype") != Name.Stamp or "/AP" not in annot:
                    continue
                normal = annot.AP.N
                state = wrapper_state(normal)
                if state is not None:
                    inner = normal.Resources.XObject.MWFOForm
                    wrapped = "%g %d %s" % (float(state.CA), inner.objgen[0],
                                            "wrapper" if wrapper_state(inner) is not None else "form")
                else:
                    wrapped = "-"
                print(page_index + 1, index, str(annot.get("/Name", "-"))[1:], normal.objgen[0], wrapped,
                      matrix(normal))


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "diff":
        diff(sys.argv[2], sys.argv[3])
    elif command == "forms":
        forms(sys.argv[2])

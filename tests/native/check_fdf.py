"""Reads what c_api_fdf wrote into OUT with pikepdf: the FDF files (their
header made to say PDF) and the documents they belong to. Prints one line per
finding; nothing when all is as expected. Usage: check_fdf.py OUT"""

import io
import os
import sys

import pikepdf

MARKUP = {"/Text", "/Highlight", "/FreeText", "/Line", "/Square", "/Circle", "/Polygon", "/PolyLine",
          "/Underline", "/Squiggly", "/StrikeOut", "/Stamp", "/Caret", "/Ink"}


def open_fdf(path):
    with open(path, "rb") as file:
        data = file.read()
    if not data.startswith(b"%FDF-1.2\n") or not data.endswith(b"%%EOF\n") or b"xref" in data:
        print(path, "is no FDF file as written")
    return pikepdf.open(io.BytesIO(b"%PDF-1.2" + data[8:])).Root.FDF


def check(name, expected_annots, expected_pages):
    out = sys.argv[1]
    pdf = pikepdf.open(os.path.join(out, name + ".pdf"))
    fdf = open_fdf(os.path.join(out, name + ".fdf"))
    if sorted(fdf.keys()) != ["/Annots", "/F", "/ID"]:
        print(name, "FDF keys", sorted(fdf.keys()))
    if [bytes(i) for i in fdf.ID] != [bytes(i) for i in pdf.trailer.ID]:
        print(name, "FDF ID differs from the PDF's")
    # The host's path descriptors name their files: F is the PDF's path as
    # the host gave it.
    if str(fdf.F) != os.path.join(out, name + ".pdf"):
        print(name, "F", str(fdf.F))
    annots = sorted((str(a.NM), int(a.Page)) for a in fdf.Annots)
    if annots != expected_annots:
        print(name, "FDF annotations", annots)
    pages = [sorted(str(a.Subtype) for a in page.obj.get("/Annots", [])) for page in pdf.pages]
    if pages != expected_pages:
        print(name, "page annotations", pages)
    # Nothing separated is left in the PDF, not even as an unused object.
    left = [obj for obj in pdf.objects if isinstance(obj, pikepdf.Dictionary) and obj.get("/Subtype") in MARKUP]
    if left:
        print(name, "markup annotations left in the PDF:", len(left))


check("blank", [], [[], []])
page1 = ["caret", "circle", "freetext", "highlight", "ink", "line", "note", "note-popup", "polygon",
         "polyline", "reply", "square", "squiggly", "stamp", "strikeout", "underline"]
check("copied", sorted([(name, 0) for name in page1] + [("direct-note", 1)]),
      # The host's options drop form fields, the widget with them.
      [["/FileAttachment", "/Link"], ["/Link"], []])

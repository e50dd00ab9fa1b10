#!/usr/bin/python3
# Lists the links of a PDF file as pikepdf reads them, one line each:
# page|label|key|target, where page is the link's page (from 1), label its
# Contents, key "Dest", "A" or "none", and target the page the destination
# names (from 1) with the rest of its array, a string for a named reference,
# or "-" when there is none.
import sys
import pikepdf


def number(value):
    if value is None or (isinstance(value, pikepdf.Object) and value.is_null):
        return "null"
    return "%g" % float(value)


def target(pdf, destination):
    if isinstance(destination, pikepdf.String):
        return "(" + str(destination) + ")"
    if not isinstance(destination, pikepdf.Array) or len(destination) < 2:
        return "-"
    page = destination[0]
    index = next((i for i, p in enumerate(pdf.pages) if p.obj.objgen == page.objgen), None)
    words = ["p%d" % (index + 1) if index is not None else "p?", str(destination[1])[1:]]
    words += [number(value) for value in list(destination)[2:]]
    return " ".join(words)


with pikepdf.open(sys.argv[1]) as pdf:
    for page_number, page in enumerate(pdf.pages, 1):
        for annot in page.obj.get("/Annots", []):
            label = str(annot.get("/Contents", ""))
            if "/Dest" in annot:
                print(f"{page_number}|{label}|Dest|{target(pdf, annot.Dest)}")
            elif "/A" in annot:
                print(f"{page_number}|{label}|A|{target(pdf, annot.A.get('/D'))}")
            else:
                print(f"{page_number}|{label}|none|-")

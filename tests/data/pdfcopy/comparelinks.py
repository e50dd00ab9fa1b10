#!/usr/bin/python3
# Compares the links of a merged copy with those of its input, as pikepdf
# reads them: the copy holds the input's pages in order, each with the links
# in order, so each link whose destination names an input page (directly, by
# a GoTo action, by a page index or by a name of the input) must name the
# output page at the same position. Prints one line per link that does not,
# then "links N" with the number of links compared.
#
#   comparelinks.py input.pdf output.pdf
import sys
import pikepdf


def named(pdf, reference):
    """The array a name of pdf stands for, or None."""
    root = pdf.Root
    found = None
    if isinstance(reference, pikepdf.Name) and "/Dests" in root:
        found = root.Dests.get(reference)
    elif isinstance(reference, pikepdf.String) and "/Names" in root and "/Dests" in root.Names:
        tree = pikepdf.NameTree(root.Names.Dests)
        found = tree.get(bytes(reference).decode("latin-1"))
    if isinstance(found, pikepdf.Dictionary):
        found = found.get("/D")
    return found if isinstance(found, pikepdf.Array) else None


def destination(annot):
    if "/Dest" in annot:
        return annot.Dest
    action = annot.get("/A")
    if isinstance(action, pikepdf.Dictionary) and action.get("/S") == "/GoTo":
        return action.get("/D")
    return None


def page_index(pdf, dest, resolve):
    """The position (from 0) of the page dest names, or None."""
    if resolve and isinstance(dest, (pikepdf.String, pikepdf.Name)):
        dest = named(pdf, dest)
    if not isinstance(dest, pikepdf.Array) or len(dest) == 0:
        return None
    page = dest[0]
    if isinstance(page, int):
        return page if 0 <= page < len(pdf.pages) else None
    numbers = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}
    return numbers.get(page.objgen) if isinstance(page, pikepdf.Object) else None


def links(pdf):
    for number, page in enumerate(pdf.pages):
        for annot in page.obj.get("/Annots", []):
            if annot.get("/Subtype") == "/Link":
                yield number, annot


def main(input_path, output_path):
    compared = 0
    with pikepdf.open(input_path) as source, pikepdf.open(output_path) as copy:
        pairs = zip(links(source), links(copy))
        for (page, before), (_, after) in pairs:
            wanted = page_index(source, destination(before), True)
            if wanted is None:
                continue
            got = page_index(copy, destination(after), False)
            if got != wanted:
                print(f"page {page + 1}: a link to page {wanted + 1} names {got}")
            compared += 1
    print(f"links {compared}")


main(sys.argv[1], sys.argv[2])

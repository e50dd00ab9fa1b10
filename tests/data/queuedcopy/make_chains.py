"""Writes the long chains the queued copy is checked on into a folder:
ring.pdf, a page holding /Chain, the first of 100,000 dictionaries linked
by indirect /Next, the last linking back to the first; deep-tree.pdf, a
page under 10,000 levels of /Pages nodes; forms.pdf, a page drawing the
first of 10,000 forms, each drawing the next.

usage: make_chains.py FOLDER"""
import pathlib
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

RING = 100_000
LEVELS = 10_000
FORMS = 10_000


def page(pdf, **entries):
    return Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 200, 200]), **entries)


def ring(folder):
    pdf = pikepdf.new()
    links = [pdf.make_indirect(Dictionary(Index=index)) for index in range(RING)]
    for index, link in enumerate(links):
        link.Next = links[(index + 1) % RING]
    pdf.pages.append(pikepdf.Page(page(pdf, Chain=links[0])))
    pdf.save(folder / "ring.pdf", static_id=True)


def deep_tree(folder):
    pdf = pikepdf.new()
    leaf = pdf.make_indirect(page(pdf))
    node = leaf
    for _ in range(LEVELS):
        parent = pdf.make_indirect(Dictionary(Type=Name.Pages, Kids=Array([node]), Count=1))
        node.Parent = parent
        node = parent
    pdf.Root.Pages = node
    pdf.save(folder / "deep-tree.pdf", static_id=True)


def forms(folder):
    pdf = pikepdf.new()
    chain = None
    for index in reversed(range(FORMS)):
        resources = Dictionary(XObject=Dictionary(F=chain)) if chain is not None else Dictionary()
        content = b"0 0 1 1 re f /F Do" if chain is not None else b"0 0 1 1 re f"
        chain = pdf.make_indirect(Stream(pdf, content, Type=Name.XObject, Subtype=Name.Form,
                                         BBox=Array([0, 0, 200, 200]), Resources=resources))
    contents = Stream(pdf, b"/F Do")
    pdf.pages.append(pikepdf.Page(page(pdf, Contents=pdf.make_indirect(contents),
                                       Resources=Dictionary(XObject=Dictionary(F=chain)))))
    pdf.save(folder / "forms.pdf", static_id=True)


if __name__ == "__main__":
    target = pathlib.Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    for make in (ring, deep_tree, forms):
        make(target)

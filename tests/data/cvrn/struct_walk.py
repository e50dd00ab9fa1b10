#!/usr/bin/python3
"""Prints what pikepdf (python3-pikepdf) reads of the structure tree of a
PDF file:
  "E depth type page mcid" for each element below the root, in tree order,
      with the 1-based number of the page of its /Pg ("-" without one) and
      the identifier its /K is or the first integer of its /K array ("-"
      without one);
  "F page mcid number" for each identifier of a marked-content sequence in
      each page's content, with the object number of the element that the
      parent tree files under the page's /StructParents at the identifier's
      position ("none" where it files none)."""

import sys
import pikepdf

pdf = pikepdf.open(sys.argv[1])
pages = {page.obj.objgen: number for number, page in enumerate(pdf.pages, 1)}
root = pdf.Root.StructTreeRoot


def kids_of(node):
    kids = node.get("/K")
    if kids is None:
        return []
    return list(kids) if isinstance(kids, pikepdf.Array) else [kids]


def is_element(kid):
    return isinstance(kid, pikepdf.Dictionary) and isinstance(kid.get("/S"), pikepdf.Name)


seen = set()
pending = [(kid, 0) for kid in reversed(kids_of(root))]
while pending:
    element, depth = pending.pop()
    if not is_element(element) or element.objgen in seen:
        continue
    seen.add(element.objgen)
    page = element.get("/Pg")
    page = pages.get(page.objgen, "-") if page is not None else "-"
    mcids = [int(kid) for kid in kids_of(element) if isinstance(kid, int)]
    print("E", depth, str(element.S)[1:], page, mcids[0] if mcids else "-")
    pending.extend((kid, depth + 1) for kid in reversed(kids_of(element)))

nums = {}
nodes = [root.get("/ParentTree")] if "/ParentTree" in root else []
while nodes:
    node = nodes.pop()
    numbers = node.get("/Nums", [])
    for i in range(0, len(numbers) - 1, 2):
        nums[int(numbers[i])] = numbers[i + 1]
    nodes.extend(node.get("/Kids", []))
for number, page in enumerate(pdf.pages, 1):
    entry = nums.get(int(page.obj.get("/StructParents", -1)))
    for operands, operator in pikepdf.parse_content_stream(page):
        if str(operator) != "BDC" or not isinstance(operands[1], pikepdf.Dictionary):
            continue
        mcid = operands[1].get("/MCID")
        if mcid is None:
            continue
        owner = "none"
        if isinstance(entry, pikepdf.Array) and 0 <= int(mcid) < len(entry):
            if is_element(entry[int(mcid)]):
                owner = entry[int(mcid)].objgen[0]
        print("F", number, int(mcid), owner)

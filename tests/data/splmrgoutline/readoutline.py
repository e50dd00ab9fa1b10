#!/usr/bin/python3
# Prints the outline of a PDF file, one item a line: its depth, title, the
# page (from 1) its destination names or "uri", "-" for none, and "open",
# "closed" or "leaf"; then each named destination of the Dests name tree as
# "name=page", and each link as "link=page:destination", a name or a page.
# The outline is read as raw dictionaries, so that nothing is repaired.
import sys
import pikepdf

pdf = pikepdf.open(sys.argv[1])
numbers = {page.obj.objgen: index + 1 for index, page in enumerate(pdf.pages)}
names = pdf.Root.get("/Names", {}).get("/Dests")
tree = pikepdf.NameTree(names) if names is not None else {}
dests = pdf.Root.get("/Dests", {})


def page_of(destination):
    if isinstance(destination, pikepdf.String):
        destination = tree.get(str(destination))
    elif isinstance(destination, pikepdf.Name):
        destination = dests.get(str(destination))
    if isinstance(destination, pikepdf.Dictionary):
        destination = destination.get("/D")
    if not isinstance(destination, pikepdf.Array) or len(destination) == 0:
        return "-"
    target = destination[0]
    if isinstance(target, int):
        return str(target + 1)
    return str(numbers.get(target.objgen, "?"))


def target(node):
    action = node.get("/A")
    if action is not None and action.get("/S") == "/URI":
        return "uri"
    if action is not None and "/D" in action:
        return page_of(action.D)
    return page_of(node.get("/Dest"))


def walk(node, depth, seen):
    while node is not None and node.objgen not in seen:
        seen.add(node.objgen)
        count = int(node.get("/Count", 0))
        state = "leaf" if "/First" not in node else ("open" if count > 0 else "closed")
        print("%d|%s|%s|%s" % (depth, str(node.get("/Title", "")), target(node), state))
        walk(node.get("/First"), depth + 1, seen)
        node = node.get("/Next")


outlines = pdf.Root.get("/Outlines")
if outlines is not None:
    walk(outlines.get("/First"), 0, set())
for key, value in (tree.items() if names is not None else []):
    print("%s=%s" % (key, page_of(value)))
for number, page in enumerate(pdf.pages, 1):
    for annotation in page.obj.get("/Annots", []):
        action = annotation.get("/A")
        destination = action.get("/D") if action is not None else annotation.get("/Dest")
        named = isinstance(destination, pikepdf.String)
        print("link=%d:%s" % (number, str(destination) if named else page_of(destination)))

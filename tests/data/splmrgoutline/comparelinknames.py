#!/usr/bin/python3
# Compares the links by name of an input with their copies in a merged file
# whose page offset+1 is the input's first page: each copy must name the
# input's name or that name followed by ".R1", and the name must lead to the
# input target's page moved by offset. Prints "ok N" with the number of
# links compared, else one line for each link that differs.
import sys
import pikepdf

source = pikepdf.open(sys.argv[1])
merged = pikepdf.open(sys.argv[2])
offset = int(sys.argv[3])


def pages_and_tree(pdf):
    numbers = {page.obj.objgen: index for index, page in enumerate(pdf.pages)}
    names = pdf.Root.get("/Names", {}).get("/Dests")
    return numbers, (pikepdf.NameTree(names) if names is not None else {})


def target_page(pdf, numbers, tree, name):
    destination = tree.get(name)
    if isinstance(destination, pikepdf.Dictionary):
        destination = destination.get("/D")
    if not isinstance(destination, pikepdf.Array):
        return None
    return numbers.get(destination[0].objgen)


def named_links(page):
    for annotation in page.obj.get("/Annots", []):
        if annotation.get("/Subtype") != "/Link":
            continue
        action = annotation.get("/A")
        destination = action.get("/D") if action is not None else annotation.get("/Dest")
        yield str(destination) if isinstance(destination, pikepdf.String) else None


source_numbers, source_tree = pages_and_tree(source)
merged_numbers, merged_tree = pages_and_tree(merged)
compared = 0
faults = []
for index, page in enumerate(source.pages):
    copies = list(named_links(merged.pages[index + offset]))
    for position, name in enumerate(named_links(page)):
        if name is None:
            continue
        copy = copies[position] if position < len(copies) else None
        expected = target_page(source, source_numbers, source_tree, name)
        if copy not in (name, name + ".R1") or (
                expected is not None and target_page(merged, merged_numbers, merged_tree, copy) != expected + offset):
            faults.append("page %d link %d: %s became %s" % (index + 1, position, name, copy))
        compared += 1
print("\n".join(faults) if faults else "ok %d" % compared)

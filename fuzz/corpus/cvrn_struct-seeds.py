#!/usr/bin/env python3
# Makes the seeds of the cvrn_struct fuzz target: a tagged file with an
# untagged page between two tagged ones, kids as integers, arrays and
# marked-content references, a role-map chain and cycle; kids that loop back
# to their ancestor; a parent tree of inner nodes with a hostile key; and a
# root that is no dictionary.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data"))
from pdfwriter import numbered_pdf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "cvrn_struct")

PAGES = (b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
         b"<< /Type /Page /Parent 2 0 R /StructParents 0 >>",
         b"<< /Type /Page /Parent 2 0 R >>",
         b"<< /Type /Page /Parent 2 0 R /StructParents 1 >>")


def write(name, bodies):
    with open(os.path.join(OUT, name), "wb") as seed:
        seed.write(numbered_pdf(bodies, b"1.7"))


def tagged(root, elements, tree):
    bodies = {1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> >>",
              20: root, 30: tree}
    for number, body in enumerate(PAGES, start=2):
        bodies[number] = body
    bodies.update(elements)
    return bodies


os.makedirs(OUT, exist_ok=True)
write("tagged.pdf", tagged(
    b"<< /Type /StructTreeRoot /K 21 0 R /ParentTree 30 0 R /RoleMap << /MyHead /Heading /Heading /H1"
    b" /Loop1 /Loop2 /Loop2 /Loop1 >> >>",
    {21: b"<< /S /Document /P 20 0 R /K [22 0 R 23 0 R 24 0 R 25 0 R] >>",
     22: b"<< /S /MyHead /P 21 0 R /Pg 3 0 R /K 0 /Lang (de-CH) /Alt <FEFF00470072> >>",
     23: b"<< /S /P /P 21 0 R /Pg 3 0 R /K [1 2] /A << /BBox [1 2 3 4] >> >>",
     24: b"<< /S /Loop1 /P 21 0 R /Pg 5 0 R /K [4 9] /BBox [0 0 612] >>",
     25: b"<< /S /P /P 21 0 R /K [<< /Type /MCR /Pg 5 0 R /MCID 5 >>] >>"},
    b"<< /Nums [0 [22 0 R 23 0 R 23 0 R] 1 [24 0 R 25 0 R]] >>"))
write("looping-kids.pdf", tagged(
    b"<< /Type /StructTreeRoot /K 21 0 R /ParentTree 30 0 R >>",
    {21: b"<< /S /Sect /P 22 0 R /K [22 0 R 21 0 R] >>",
     22: b"<< /S /Div /P 21 0 R /K 21 0 R /Pg 22 0 R >>"},
    b"<< /Nums [0 21 0 R 1 [21 0 R 22 0 R null 7]] >>"))
write("parent-tree-nodes.pdf", tagged(
    b"<< /Type /StructTreeRoot /K [21 0 R] /ParentTree 30 0 R /RoleMap 20 0 R >>",
    {21: b"<< /S /P /K [0 << /MCID 1 >>] >>",
     31: b"<< /Limits [0 0] /Nums [0 [21 0 R 21 0 R]] >>",
     32: b"<< /Limits [1 2147483647] /Nums [1 [21 0 R] 2147483647 21 0 R] >>"},
    b"<< /Kids [31 0 R 32 0 R 30 0 R] >>"))
write("root-not-dictionary.pdf", tagged(b"[/StructTreeRoot]", {}, b"<< >>"))

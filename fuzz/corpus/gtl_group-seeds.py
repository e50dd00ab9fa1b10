#!/usr/bin/env python3
# Makes the seeds of the gtl_group fuzz target: the placement fixture (a page
# of every annotation kind a placement transforms, with a form and named
# destinations), the turned and cropped pages of the geometry fixture, and a
# tagged page whose marked content a structure element owns through the
# parent tree, turned by 90 degrees. Needs python3 with pikepdf.
import os
import shutil

import pikepdf
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gtl_group")
DATA = os.path.join(HERE, "..", "..", "tests", "data", "gtl")
os.makedirs(OUT, exist_ok=True)
shutil.copy(os.path.join(DATA, "placement.bin"), os.path.join(OUT, "annotations-placed"))
shutil.copy(os.path.join(DATA, "geometry.pdf"), os.path.join(OUT, "rotated-and-cropped"))

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 300))
page = pdf.pages[0].obj
page.Rotate = 90
page.CropBox = Array([10, 20, 190, 280])
page.Contents = pdf.make_stream(b"/P << /MCID 0 >> BDC 0 g 20 20 50 50 re f EMC")
page.StructParents = 0
root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot, ParentTreeNextKey=1))
element = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name.P, P=root, Pg=page, K=0))
root.K = element
root.ParentTree = Dictionary(Nums=Array([0, Array([element])]))
pdf.Root.StructTreeRoot = root
pdf.Root.MarkInfo = Dictionary(Marked=True)
pdf.save(os.path.join(OUT, "tagged-turned"), static_id=True)

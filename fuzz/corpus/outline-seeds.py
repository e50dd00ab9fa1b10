#!/usr/bin/env python3
# Makes the seeds of the outline fuzz target from the fixtures of the
# navigation tests (tests/data/navigation/navigation.py): a nested outline
# with links of every kind, a Next chain that comes back, a First back to the
# root, a Parent naming an annotation, and a chain 300 levels deep (past the
# depth the model loads). Needs python3 with pikepdf.
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "outline")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "navigation"))
import navigation  # noqa: E402
import pikepdf  # noqa: E402

os.makedirs(OUT, exist_ok=True)
with tempfile.TemporaryDirectory() as folder:
    navigation.make(folder)
    for name in ("nav", "next-cycle", "first-root", "parent-annot"):
        shutil.copy(os.path.join(folder, name + ".pdf"), os.path.join(OUT, name))
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 200))
root = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Outlines))
navigation.deep(pdf, root, 300)
pdf.Root.Outlines = root
pdf.save(os.path.join(OUT, "deep"), static_id=True)

#!/usr/bin/env python3
# Makes the seeds of the gtl_partcopy fuzz target: the outline seeds (a
# nested outline, a Next chain that comes back, a First back to the root, a
# deep chain), the embedded-files seeds, and a page of every annotation kind
# over content that leaves three saves open, with a text field under
# NeedAppearances and an annotation without appearance. Needs python3 with
# pikepdf.
import os
import shutil

import pikepdf
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "gtl_partcopy")
os.makedirs(OUT, exist_ok=True)
for folder in ("outline", "pdfembeddedfiles"):
    source = os.path.join(HERE, folder)
    for name in sorted(os.listdir(source))[:4]:
        shutil.copy(os.path.join(source, name), os.path.join(OUT, folder + "-" + name))

pdf = pikepdf.new()
pdf.add_blank_page(page_size=(200, 200))
page = pdf.pages[0]
page.Contents = pdf.make_stream(b"q q q 1 0 0 1 50 50 cm 0 g 0 0 20 20 re f")
square = pdf.make_stream(b"0 0 1 rg 0 0 10 10 re f", Type=Name.XObject, Subtype=Name.Form,
                         BBox=Array([0, 0, 10, 10]))
helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
# A pop-up shows its parent's text and has no appearance of its own.
kinds = [("Square", {}), ("Link", {}), ("Popup", {"AP": None}), ("Widget", {"FT": Name.Btn, "Ff": 65536}),
         ("Widget", {"FT": Name.Sig, "V": Dictionary(Type=Name.Sig)}), ("Widget", {"FT": Name.Sig}),
         ("Sound", {"AP": Dictionary()}), ("Circle", {"F": 2})]
annots = Array()
for index, (subtype, extra) in enumerate(kinds):
    entries = dict(Type=Name.Annot, Subtype=Name("/" + subtype), Rect=Array([10 * index, 0, 10 * index + 10, 10]),
                   T=pikepdf.String("f%d" % index), AP=Dictionary(N=square))
    entries.update(extra)
    annots.append(pdf.make_indirect(Dictionary(**{k: v for k, v in entries.items() if v is not None})))
field = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=pikepdf.String("t"),
                                     V=pikepdf.String("Hello"), DA=pikepdf.String("/Helv 10 Tf 0 g"),
                                     Rect=Array([100, 100, 180, 120])))
annots.append(field)
page.Annots = annots
widgets = [annot for annot in annots if annot.Subtype == Name.Widget]
pdf.Root.AcroForm = Dictionary(NeedAppearances=True, Fields=Array(widgets),
                               DR=Dictionary(Font=Dictionary(Helv=helv)))
pdf.Root.PageMode = Name.UseOutlines
pdf.save(os.path.join(OUT, "annotations"), static_id=True)

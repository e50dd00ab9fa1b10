"""Writes separate.bin, the PDF document whose annotations are separated into an
FDF file: every markup subtype an FDF file carries, with popups and a reply,
beside what stays on the page (a link, a widget, a file attachment); a direct
note beside a direct link; a page without Annots. Run from this folder with
the system's python3 (python3-pikepdf): python3 separate.py"""

import pikepdf
from pikepdf import Array, Dictionary, Name, String

pdf = pikepdf.new()
for _ in range(3):
    pdf.add_blank_page(page_size=(300, 300))
page1, page2, page3 = pdf.pages


def annot(subtype, name, rect, **entries):
    values = {"/Type": Name.Annot, "/Subtype": Name("/" + subtype), "/Rect": Array(rect),
              "/NM": String(name)}
    values.update({"/" + key: value for key, value in entries.items()})
    return Dictionary(values)


def appearance(content):
    stream = pikepdf.Stream(pdf, content)
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    stream.BBox = Array([0, 0, 40, 20])
    return Dictionary(N=pdf.make_indirect(stream))


quad = Array([10, 40, 60, 40, 10, 30, 60, 30])
note = pdf.make_indirect(annot("Text", "note", [10, 10, 30, 30], Contents=String("a note")))
popup = pdf.make_indirect(annot("Popup", "note-popup", [40, 10, 140, 60], Parent=note))
note.Popup = popup
reply = pdf.make_indirect(annot("Text", "reply", [10, 40, 30, 60], IRT=note, Contents=String("a reply")))
markup = [
    annot("Highlight", "highlight", [10, 30, 60, 40], QuadPoints=quad, C=Array([1, 1, 0])),
    annot("FreeText", "freetext", [70, 10, 170, 40], DA=String("/Helv 10 Tf 0 g"), Contents=String("free")),
    annot("Line", "line", [10, 70, 110, 90], L=Array([10, 80, 110, 80])),
    annot("Square", "square", [120, 70, 160, 90], AP=appearance(b"0 0 1 RG 1 1 38 18 re S")),
    annot("Circle", "circle", [170, 70, 210, 90]),
    annot("Polygon", "polygon", [10, 100, 60, 150], Vertices=Array([10, 100, 60, 100, 35, 150])),
    annot("PolyLine", "polyline", [70, 100, 120, 150], Vertices=Array([70, 100, 95, 150, 120, 100])),
    annot("Underline", "underline", [10, 30, 60, 40], QuadPoints=quad),
    annot("Squiggly", "squiggly", [10, 30, 60, 40], QuadPoints=quad),
    annot("StrikeOut", "strikeout", [10, 30, 60, 40], QuadPoints=quad),
    annot("Stamp", "stamp", [130, 100, 170, 120], Name=Name.Approved, AP=appearance(b"1 0 0 rg 0 0 40 20 re f")),
    annot("Caret", "caret", [180, 100, 190, 110]),
    annot("Ink", "ink", [200, 100, 250, 150], InkList=Array([Array([200, 100, 225, 150, 250, 100])])),
]
link = annot("Link", "link", [200, 200, 250, 220], Border=Array([0, 0, 0]))
attachment = annot("FileAttachment", "attachment", [260, 200, 270, 220],
                   FS=Dictionary(Type=Name.Filespec, F=String("a.txt")))
widget = pdf.make_indirect(annot("Widget", "widget", [10, 250, 110, 270], FT=Name.Tx, T=String("field"),
                                 P=page1.obj))
page1.Annots = Array([note, popup, reply] + [pdf.make_indirect(a) for a in markup] +
                     [pdf.make_indirect(link), pdf.make_indirect(attachment), widget])
for entry in page1.Annots:
    entry.P = page1.obj
# A direct note beside a direct link: both have object number 0.
page2.Annots = Array([annot("Text", "direct-note", [10, 10, 30, 30]),
                      annot("Link", "direct-link", [50, 50, 100, 70], Border=Array([0, 0, 0]))])
pdf.Root.AcroForm = Dictionary(Fields=Array([widget]))
# Named .bin, as the other fixtures whose annotations the annotation model
# would read otherwise than pikepdf (defaults it adds), so that the scans of
# every PDF of the tests pass it by.
pdf.save("separate.bin", static_id=True)

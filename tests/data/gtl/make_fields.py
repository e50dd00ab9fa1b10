#!/usr/bin/python3
# Makes fields.bin, the form of the form-field copier's tests, with pikepdf
# (python3-pikepdf). Kept as .bin: the tests that take every PDF file of the
# test data would draw its widgets before and after copies without the form.
#
# Two pages. AcroForm has /DA, /DR with Helv and ZaDb, and these fields:
#   name      text merged with its widget, /V, /DV and a /DA of its own
#   code      comb text of MaxLen 5
#   agree     check box, checked, /DV /Off
#   color     radio group of three buttons, two on page 1 and one on page 2
#   submit    push button
#   fruits    list box with /Opt, /V and /DV
#   city      editable combo box
#   sign      unsigned signature field
#   address   sub form with /FT /Tx, /Ff (multiline), /DA and /DV of its own:
#             street (own /V), zip (own /Ff, /DA) and sub form extra with
#             /V, whose kid note inherits /FT, /Ff, /DA and /V two and one
#             levels up; optin, a check box below address whose /FT and /V
#             come from sub form consent
import os

import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))


def appearance(pdf, text=b""):
    return pdf.make_stream(text, Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 20, 20]))


def states(pdf, on):
    return Dictionary(N=Dictionary({"/" + on: appearance(pdf, b"0 0 1 rg 2 2 16 16 re f"),
                                    "/Off": appearance(pdf)}))


def widget(pdf, page, rect, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), P=page.obj,
                                        F=4, **entries))


def make_fields():
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 400))
    pdf.add_blank_page(page_size=(300, 400))
    one, two = pdf.pages[0], pdf.pages[1]
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    zadb = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.ZapfDingbats))
    name = widget(pdf, one, [10, 370, 150, 390], T=String("name"), FT=Name.Tx, V=String("Alice"),
                  DV=String("Bob"), DA=String("/Helv 12 Tf 0 g"))
    code = widget(pdf, one, [10, 340, 150, 360], T=String("code"), FT=Name.Tx, Ff=1 << 24, MaxLen=5,
                  V=String("12345"))
    agree = widget(pdf, one, [10, 310, 30, 330], T=String("agree"), FT=Name.Btn, V=Name.Yes, DV=Name.Off,
                   AS=Name.Yes, AP=states(pdf, "Yes"), DA=String("/ZaDb 0 Tf 0 g"))
    color = pdf.make_indirect(Dictionary(T=String("color"), FT=Name.Btn, Ff=(1 << 15) | (1 << 14),
                                         V=Name.Green, DV=Name.Red))
    buttons = []
    for index, (page, state) in enumerate([(one, "Red"), (one, "Green"), (two, "Blue")]):
        buttons.append(widget(pdf, page, [40 + 30 * index, 310, 60 + 30 * index, 330], Parent=color,
                              AS=Name(("/" + state) if state == "Green" else "/Off"), AP=states(pdf, state)))
    color.Kids = Array(buttons)
    submit = widget(pdf, one, [10, 280, 80, 300], T=String("submit"), FT=Name.Btn, Ff=1 << 16,
                    AP=Dictionary(N=appearance(pdf, b"0.8 g 0 0 20 20 re f")))
    fruits = widget(pdf, one, [10, 220, 100, 270], T=String("fruits"), FT=Name.Ch,
                    Opt=Array([String("Apple"), String("Pear"), String("Plum")]), V=String("Pear"),
                    DV=String("Apple"))
    city = widget(pdf, one, [110, 250, 200, 270], T=String("city"), FT=Name.Ch, Ff=(1 << 17) | (1 << 18),
                  Opt=Array([String("Basel"), String("Bern")]), V=String("Zug"))
    sign = widget(pdf, two, [10, 10, 150, 50], T=String("sign"), FT=Name.Sig)
    address = pdf.make_indirect(Dictionary(T=String("address"), FT=Name.Tx, Ff=1 << 12,
                                           DA=String("/Helv 9 Tf 0 0 1 rg"), DV=String("unknown")))
    street = widget(pdf, one, [10, 180, 150, 200], T=String("street"), Parent=address, V=String("Main St"))
    zipcode = widget(pdf, one, [160, 180, 220, 200], T=String("zip"), Parent=address, Ff=0,
                     DA=String("/Helv 7 Tf 0 g"), V=String("8000"))
    extra = pdf.make_indirect(Dictionary(T=String("extra"), Parent=address, V=String("inherited note")))
    note = pdf.make_indirect(Dictionary(T=String("note"), Parent=extra))
    note_widget = widget(pdf, two, [10, 180, 150, 200], Parent=note)
    note.Kids = Array([note_widget])
    extra.Kids = Array([note])
    consent = pdf.make_indirect(Dictionary(T=String("consent"), Parent=address, FT=Name.Btn, V=Name.On))
    optin = widget(pdf, two, [10, 150, 30, 170], T=String("optin"), Parent=consent, AS=Name.On,
                   AP=states(pdf, "On"))
    consent.Kids = Array([optin])
    address.Kids = Array([street, zipcode, extra, consent])
    one.Annots = Array([name, code, agree, buttons[0], buttons[1], submit, fruits, city, street, zipcode])
    two.Annots = Array([buttons[2], sign, note_widget, optin])
    pdf.Root.AcroForm = pdf.make_indirect(Dictionary(
        Fields=Array([name, code, agree, color, submit, fruits, city, sign, address]),
        DA=String("/Helv 0 Tf 0 g"), DR=Dictionary(Font=Dictionary(Helv=helv, ZaDb=zadb))))
    pdf.save(os.path.join(here, "fields.bin"), static_id=True)


if __name__ == "__main__":
    make_fields()

#!/usr/bin/env python3
"""Interactive forms made with pikepdf for the tests of generated widget
appearances.

  widgetforms.py make FILE     writes the form: one page of fields with
                               values and no appearances of their own
                               (buttons carry empty placeholder forms for
                               their states), NeedAppearances set
  widgetforms.py placed FILE   one line per text field and combo box: its
                               name and where mutool draw -F stext finds the
                               text it must show: "inside" its rectangle
                               (within a point), "outside" it, or "missing"

The fields: text fields aligned left, centred and right (/Q 0-2), a comb
field with /MaxLen, a password, a multi-line field, number formats in each
separator and negative style (one with a currency after the number), a
field turned by /MK /R 90, a combo box with /Opt pairs, a list box with /TI
and /I, a push button with a caption, check boxes with solid and beveled
borders and /MK colours, and a radio group of two with inset borders.
"""
import re
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

DA = "/Helv 10 Tf 0 g"


def number_format(ndec, sep, neg, currency="", prepend=False):
    return 'AFNumber_Format(%d, %d, %d, 0, "%s", %s);' % (ndec, sep, neg, currency, "true" if prepend else "false")


# name, rect, entries, the text shown
TEXT_FIELDS = [
    ("left", [20, 560, 190, 580], {"/Q": 0, "/V": String("Left")}, "Left"),
    ("centre", [20, 530, 190, 550], {"/Q": 1, "/V": String("Centre")}, "Centre"),
    ("right", [20, 500, 190, 520], {"/Q": 2, "/V": String("Right")}, "Right"),
    ("comb", [20, 470, 190, 490], {"/Ff": 1 << 24, "/MaxLen": 5, "/V": String("12345")}, "12345"),
    ("password", [20, 440, 190, 460], {"/Ff": 1 << 13, "/V": String("secret")}, "******"),
    ("multiline", [20, 380, 190, 430], {"/Ff": 1 << 12, "/V": String("first line\nsecond line")}, "first line"),
    ("sep0", [210, 560, 380, 580], {"/V": String("-1234.5"), "format": number_format(2, 0, 0)}, "-1,234.50"),
    ("sep1", [210, 530, 380, 550], {"/V": String("-1234.5"), "format": number_format(2, 1, 1)}, "1234.50"),
    ("sep2", [210, 500, 380, 520], {"/V": String("-1234,5"), "format": number_format(2, 2, 2)}, "(1.234,50)"),
    ("sep3", [210, 470, 380, 490], {"/V": String("1234,5"), "format": number_format(2, 3, 3)}, "1234,50"),
    ("currency", [210, 440, 380, 460], {"/V": String("1234.5"), "format": number_format(2, 0, 0, " EUR")},
     "1,234.50 EUR"),
    ("turned", [400, 380, 420, 580], {"/V": String("Turned"), "/MK": Dictionary(R=90)}, "Turned"),
]


COMBO_RECT = [20, 340, 190, 360]


def widget(pdf, page, rect, entries):
    annot = Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), F=4, P=page.obj)
    for key, value in entries.items():
        annot[key] = value
    return pdf.make_indirect(annot)


def empty_form(pdf):
    form = pikepdf.Stream(pdf, b" ")
    form.Type, form.Subtype, form.BBox = Name.XObject, Name.Form, Array([0, 0, 1, 1])
    return form


def placeholders(pdf, states):
    return Dictionary(N=Dictionary({"/" + s: empty_form(pdf) for s in states}),
                      D=Dictionary({"/" + s: empty_form(pdf) for s in states}))


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(440, 600))
    page = pdf.pages[0]
    page.obj.Contents = pdf.make_stream(b" ")
    fields, annots = [], []

    def add(annot):
        fields.append(annot)
        annots.append(annot)

    for name, rect, entries, _ in TEXT_FIELDS:
        entries = dict(entries)
        script = entries.pop("format", None)
        entries.update({"/FT": Name.Tx, "/T": String(name)})
        if script:
            entries["/AA"] = Dictionary(F=Dictionary(S=Name.JavaScript, JS=String(script)))
        add(widget(pdf, page, rect, entries))
    add(widget(pdf, page, COMBO_RECT, {
        "/FT": Name.Ch, "/T": String("combo"), "/Ff": 1 << 17, "/V": String("b"),
        "/Opt": Array([Array([String("a"), String("Alpha")]), Array([String("b"), String("Bravo")])])}))
    add(widget(pdf, page, [20, 270, 190, 330], {
        "/FT": Name.Ch, "/T": String("list"), "/TI": 1, "/I": Array([2]), "/V": String("c"),
        "/Opt": Array([String(c) for c in "abcdef"]), "/MK": Dictionary(BC=Array([0]))}))
    add(widget(pdf, page, [210, 380, 380, 420], {
        "/FT": Name.Btn, "/T": String("send"), "/Ff": 1 << 16,
        "/MK": Dictionary(CA=String("Send"), BG=Array([0.8]), BC=Array([0, 0, 1]))}))
    add(widget(pdf, page, [210, 340, 230, 360], {
        "/FT": Name.Btn, "/T": String("tick"), "/V": Name.Yes, "/AS": Name.Yes,
        "/BS": Dictionary(W=1, S=Name.S), "/AP": placeholders(pdf, ["Yes", "Off"])}))
    add(widget(pdf, page, [240, 340, 260, 360], {
        "/FT": Name.Btn, "/T": String("bevel"), "/V": Name.Off, "/AS": Name.Off,
        "/BS": Dictionary(W=1, S=Name.B), "/MK": Dictionary(BC=Array([1, 0, 0])),
        "/AP": placeholders(pdf, ["On", "Off"])}))
    group = pdf.make_indirect(Dictionary(FT=Name.Btn, T=String("group"), Ff=1 << 15, V=Name.b, Kids=Array()))
    fields.append(group)
    for state, left in (("a", 280), ("b", 310)):
        kid = widget(pdf, page, [left, 340, left + 20, 360], {
            "/Parent": group, "/AS": Name("/" + state) if state == "b" else Name.Off,
            "/BS": Dictionary(W=1, S=Name.I), "/AP": placeholders(pdf, [state, "Off"])})
        group.Kids.append(kid)
        annots.append(kid)
    page.obj.Annots = Array(annots)
    helv = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))
    pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DA=String(DA), NeedAppearances=True,
                                   DR=Dictionary(Font=Dictionary(Helv=helv)))
    pdf.save(path, static_id=True)


def control(reference):
    digits = reference[2:-1]
    value = int(digits[1:], 16) if digits[:1] in (b"x", b"X") else int(digits)
    return value < 0x20


def shown_lines(path):
    """The text lines mutool finds on the page, each with its box turned
    into PDF space (y up)."""
    import subprocess
    import xml.etree.ElementTree as ET
    stext = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"],
                           capture_output=True, check=True).stdout
    # Control characters (a ZapfDingbats check shown as U+0001) are no XML.
    stext = re.sub(rb"&#x?[0-9a-fA-F]+;", lambda m: b"?" if control(m.group(0)) else m.group(0), stext)
    root = ET.fromstring(stext)
    height = float(root.find("page").get("height"))
    for line in root.iter("line"):
        text = "".join(char.get("c") for char in line.iter("char"))
        left, top, right, bottom = (float(v) for v in line.get("bbox").split())
        yield text, (left, height - bottom, right, height - top)


def placed(path):
    rects = {name: rect for name, rect, _, _ in TEXT_FIELDS}
    rects["combo"] = COMBO_RECT
    shown = {name: text for name, _, _, text in TEXT_FIELDS}
    shown["combo"] = "Bravo"
    lines = list(shown_lines(path))
    for name, text in shown.items():
        left, bottom, right, top = rects[name]
        # Comb cells and wide gaps make lines of their own: what lies inside
        # is read together.
        inside = "".join(line for line, (l, b, r, t) in lines
                         if l >= left - 1 and b >= bottom - 1 and r <= right + 1 and t <= top + 1)
        anywhere = "".join(line for line, _ in lines)
        squeezed = text.replace(" ", "")
        if squeezed in inside.replace(" ", ""):
            print(name, "inside")
        elif squeezed in anywhere.replace(" ", ""):
            print(name, "outside")
        else:
            print(name, "missing")


if __name__ == "__main__":
    {"make": make, "placed": placed}[sys.argv[1]](sys.argv[2])

#!/usr/bin/python3
"""Writes probe.pdf: one page per simple font encoding, each code from 33 to
255 shown as its own word "cXX=" + the code's glyph, the label in Courier with
WinAnsiEncoding. Pages 1 to 7 use the predefined encodings (StandardEncoding
through a Helvetica without Encoding, the Symbol and ZapfDingbats encodings
through those fonts without Encoding); pages 8 to 14 put Differences
[65 /Alpha /uni0416 /bullet 200 /a1] over each of them."""
import pikepdf
from pikepdf import Array, Dictionary, Name

PAGES = [
    ("Helvetica", None),
    ("Helvetica", "MacRomanEncoding"),
    ("Helvetica", "WinAnsiEncoding"),
    ("Helvetica", "MacExpertEncoding"),
    ("Helvetica", "PDFDocEncoding"),
    ("Symbol", None),
    ("ZapfDingbats", None),
]


def font(pdf, base, encoding, differences):
    entry = None
    if differences:
        entry = Dictionary(Type=Name.Encoding,
                           Differences=Array([65, Name.Alpha, Name.uni0416, Name.bullet, 200, Name.a1]))
        if encoding:
            entry.BaseEncoding = Name("/" + encoding)
    elif encoding:
        entry = Name("/" + encoding)
    dictionary = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + base))
    if entry is not None:
        dictionary.Encoding = entry
    return pdf.make_indirect(dictionary)


def content():
    lines = ["BT"]
    for code in range(33, 256):
        row, column = divmod(code - 33, 8)
        lines.append("1 0 0 1 %d %d Tm /L 6 Tf (c%02X=) Tj /F 6 Tf <%02X> Tj" % (20 + 72 * column, 800 - 28 * row, code, code))
    lines.append("ET")
    return "\n".join(lines).encode()


pdf = pikepdf.new()
label = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Courier,
                                     Encoding=Name.WinAnsiEncoding))
for differences in (False, True):
    for base, encoding in PAGES:
        page = pdf.add_blank_page(page_size=(612, 820))
        page.Resources = Dictionary(Font=Dictionary(L=label, F=font(pdf, base, encoding, differences)))
        page.Contents = pdf.make_stream(content())
pdf.save("probe.pdf", static_id=True)

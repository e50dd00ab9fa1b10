#!/usr/bin/python3
"""Writes names.pdf: the word "Guessed" shown in four Type 1 fonts (Helvetica,
not embedded) whose Differences name each code's glyph "uniXXXX", "gNN",
"CNN" (NN the code in decimal) and "cidNNN" (numbered apart from the code),
with a ToUnicode map of the word that the tests remove."""

import pikepdf

WORD = "Guessed"
SCHEMES = {
    "U": lambda i, c: "uni%04X" % ord(c),
    "G": lambda i, c: "g%d" % ord(c),
    "C": lambda i, c: "C%d" % ord(c),
    "I": lambda i, c: "cid%d" % (100 + i),
}

pdf = pikepdf.new()
codes = sorted(set(WORD))
ranges = "".join("<%02X> <%04X>\n" % (ord(c), ord(c)) for c in codes)
cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Names def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n%d beginbfchar\n%sendbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n" % (len(codes), ranges))
fonts = pikepdf.Dictionary()
for key, scheme in SCHEMES.items():
    differences = []
    for i, c in enumerate(codes):
        differences += [ord(c), pikepdf.Name("/" + scheme(i, c))]
    fonts["/" + key] = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Dictionary(Differences=differences), ToUnicode=pdf.make_stream(cmap.encode())))
content = "BT 20 150 Td " + " ".join("/%s 14 Tf (%s) Tj 0 -30 Td" % (key, WORD) for key in SCHEMES) + " ET"
pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
    Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 200], Contents=pdf.make_stream(content.encode()),
    Resources=pikepdf.Dictionary(Font=fonts))))
pdf.save("names.pdf")

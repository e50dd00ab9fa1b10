#!/usr/bin/python3
# Makes the files of the stamp merger's tests with pikepdf (python3-pikepdf):
# documents carrying the library's private index of stamps and fonts in the
# catalog (/PieceInfo "Calvorin AG" /Private with indirect /Stamps and
# /Fonts). Page 1 of each draws the form XObject of stamp /Approved, a
# filled box with a word in font /F1, and a line of text in /F1; page 2 only
# a line of text. The outputs are committed; the tests need no pikepdf.
#
#   stamp_a.pdf          a green box, Helvetica
#   stamp_a2.pdf         the same stamp and font as stamp_a.pdf, other text
#   stamp_b.pdf          a red box, Helvetica: another XObject, the same font
#   stamp_courier.pdf    a green box, Courier: the same drawing, another font
#   stamp_nofonts.pdf    stamp_a.pdf's stamp, an index without /Fonts
#   stamp_nostamps.pdf   stamp_a.pdf's stamp, an index without /Stamps
#   damaged_pieceinfo.pdf, damaged_maker.pdf, damaged_private.pdf
#                        one page of text, the catalog's /PieceInfo, its
#                        "Calvorin AG" entry or that entry's /Private not a
#                        dictionary (an integer, an array, an integer)
import os
import pikepdf
from pikepdf import Array, Dictionary, Name, String

from make import font, page, save

MAKER = "/Calvorin AG"


def index(pdf, xobject, f1, parts, label):
    private = Dictionary()
    if "Stamps" in parts:
        entry = Dictionary(X=xobject, M=Dictionary(Author=String(label)))
        private.Stamps = pdf.make_indirect(Dictionary(Approved=entry))
    if "Fonts" in parts:
        private.Fonts = pdf.make_indirect(Dictionary(F1=f1))
    data = pdf.make_indirect(Dictionary(LastModified=String("D:20200101000000Z"), Private=private))
    pdf.Root.PieceInfo = Dictionary({MAKER: data})


def stamp_file(name, label, color=b"0 0.6 0", base="Helvetica", parts=("Stamps", "Fonts")):
    pdf = pikepdf.new()
    f1 = font(pdf, base)
    fonts = Dictionary(F1=f1)
    stamp = pdf.make_stream(color + b" rg 0 0 160 60 re f 0 g BT /F1 20 Tf 10 22 Td (APPROVED) Tj ET")
    stamp.Type = Name.XObject
    stamp.Subtype = Name.Form
    stamp.BBox = Array([0, 0, 160, 60])
    stamp.Resources = Dictionary(Font=fonts)
    for number, stamped in ((1, True), (2, False)):
        text = b"BT /F1 14 Tf 20 170 Td (%s page %d) Tj ET" % (label.encode(), number)
        if stamped:
            text += b" q 1 0 0 1 20 40 cm /Stamp Do Q"
        page(pdf, text, Dictionary(Font=fonts, XObject=Dictionary(Stamp=stamp)))
    index(pdf, stamp, f1, parts, label)
    save(pdf, name)


def damaged(name, pieces):
    pdf = pikepdf.new()
    page(pdf, b"BT /F1 14 Tf 20 170 Td (damaged) Tj ET",
         Dictionary(Font=Dictionary(F1=font(pdf, "Helvetica"))))
    pdf.Root.PieceInfo = pieces
    save(pdf, name)


if __name__ == "__main__":
    stamp_file("stamp_a.pdf", "A")
    stamp_file("stamp_a2.pdf", "A2")
    stamp_file("stamp_b.pdf", "B", color=b"0.8 0 0")
    stamp_file("stamp_courier.pdf", "C", base="Courier")
    stamp_file("stamp_nofonts.pdf", "N", parts=("Stamps",))
    stamp_file("stamp_nostamps.pdf", "S", parts=("Fonts",))
    damaged("damaged_pieceinfo.pdf", 5)
    damaged("damaged_maker.pdf", Dictionary({MAKER: Array([1, 2])}))
    damaged("damaged_private.pdf", Dictionary({MAKER: Dictionary(Private=7)}))

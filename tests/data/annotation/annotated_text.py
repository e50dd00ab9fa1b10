#!/usr/bin/env python3
"""A page whose text lies partly in annotation appearances, and what
mutool's structured text reads of it, for the content extractor's tests.

  annotated_text.py make FILE    writes FILE: page text, a text field widget
                                 and a free text whose appearances show text,
                                 and a link without appearance
  annotated_text.py stext FILE   the words of `mutool draw -F stext`, one per
                                 line, in reading order

Needs python3-pikepdf and mupdf-tools (Debian).
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pikepdf
from pikepdf import Array, Dictionary, Name

FONT = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding)


def appearance(pdf, bbox, content):
    return pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=bbox,
                           Resources=Dictionary(Font=Dictionary(F1=FONT)))


def make(path):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(300, 300))
    page.Resources = Dictionary(Font=Dictionary(F1=FONT))
    page.Contents = pdf.make_stream(b'BT /F1 12 Tf 20 260 Td (Page words) Tj ET\n')
    field = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=pikepdf.String('name'),
        V=pikepdf.String('Field value'), Rect=[20, 200, 170, 220], DA=pikepdf.String('/F1 10 Tf 0 g'),
        AP=Dictionary(N=appearance(pdf, [0, 0, 150, 20],
                                   b'/Tx BMC q BT /F1 10 Tf 0 g 2 6 Td (Field value) Tj ET Q EMC\n'))))
    free = pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.FreeText, Rect=[20, 100, 220, 140],
        Contents=pikepdf.String('Free text words'), DA=pikepdf.String('/Helv 12 Tf 0 g'),
        AP=Dictionary(N=appearance(pdf, [0, 0, 100, 20],
                                   b'BT /F1 10 Tf 2 6 Td (Free text words) Tj ET\n'))))
    link = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=[20, 40, 120, 60],
                                        Border=[0, 0, 0]))
    page.Annots = Array([field, free, link])
    pdf.Root.AcroForm = Dictionary(Fields=Array([field]), DA=pikepdf.String('/F1 10 Tf 0 g'))
    pdf.save(path, static_id=True)


def stext(path):
    xml = subprocess.run(['mutool', 'draw', '-q', '-F', 'stext', '-o', '-', path], check=True,
                         capture_output=True).stdout
    for line in ElementTree.fromstring(xml).iter('line'):
        text = ''.join(char.get('c', '') for char in line.iter('char'))
        for word in text.split():
            print(word)


if __name__ == '__main__':
    {'make': make, 'stext': stext}[sys.argv[1]](sys.argv[2])

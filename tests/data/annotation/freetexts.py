#!/usr/bin/env python3
"""pikepdf's view of free-text annotations, for the free-text tests.

  freetexts.py make FILE    writes the fixture: one page of free texts with a
                            DA in each colour form (gray, RGB, CMYK) and
                            without one, Q 0, 1, 2 and out of range, RD,
                            /Rotate 90 and 450, RC with DS, and RC as a
                            compressed stream
  freetexts.py read FILE... per free-text annotation of each FILE pikepdf
                            opens, one line of tab-separated fields: file,
                            page, Annots index, then DA, Q, RD, Rotate, RC
                            and DS ("-" where absent); texts as the
                            hexadecimal digits of their bytes, numbers with
                            Python's repr
"""
import sys
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name

RICH = b'<body xmlns="http://www.w3.org/1999/xhtml"><p>Rich <span style="color:#FF0000">red</span></p></body>'


def free_text(pdf, rect, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.FreeText, Rect=rect,
                                        Contents=pikepdf.String("Note"), **entries))


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 400))
    long_rich = b'<body xmlns="http://www.w3.org/1999/xhtml"><p>' + b'Long text. ' * 40 + b'</p></body>'
    rich_stream = pdf.make_stream(zlib.compress(long_rich), Filter=Name.FlateDecode)
    pdf.pages[0].obj.Annots = Array([
        free_text(pdf, [10, 10, 110, 40], DA=pikepdf.String("0.25 g /Helv 9 Tf"), Q=0),
        free_text(pdf, [10, 50, 110, 80], DA=pikepdf.String("/TiRo 11 Tf 1 0 0 rg"), Q=1, RD=[1, 2, 3, 4]),
        free_text(pdf, [10, 90, 110, 120], DA=pikepdf.String("0 0 0 1 k /Cour 0 Tf"), Q=2, Rotate=90),
        free_text(pdf, [10, 130, 110, 160], DA=pikepdf.String("/HeBo 8.5 Tf 0 0 1 rg"), Q=5, Rotate=450,
                  RD=[0.5, 0.5, 0.5, 0.5]),
        free_text(pdf, [10, 170, 110, 200], DA=pikepdf.String("/Helv 10 Tf 0 g"), Q=-1,
                  RC=pikepdf.String(RICH), DS=pikepdf.String("font: Helvetica 10pt; color:#0000FF")),
        free_text(pdf, [10, 210, 110, 240], DA=pikepdf.String("/Helv 10 Tf 0 g"), RC=rich_stream,
                  DS=pikepdf.String("font-size:12pt")),
        free_text(pdf, [10, 250, 110, 280], Rotate=45),
    ])
    pdf.save(path, static_id=True)


def text(value):
    if value is None:
        return '-'
    if isinstance(value, pikepdf.Stream):
        return value.read_bytes().hex()
    return bytes(value).hex()


def number(value):
    return '-' if value is None else repr(float(value))


def numbers(value):
    return '-' if value is None else ','.join(repr(float(n)) for n in value)


def read(paths):
    for path in paths:
        try:
            pdf = pikepdf.open(path)
            lines = list(free_texts(path, pdf))
        except Exception:
            continue
        for line in lines:
            print(line)


def free_texts(path, pdf):
    for page_index, page in enumerate(pdf.pages):
        annots = page.obj.get('/Annots')
        if not isinstance(annots, Array):
            continue
        for index, annot in enumerate(annots):
            if not isinstance(annot, Dictionary) or annot.get('/Subtype') != Name.FreeText:
                continue
            fields = [path, str(page_index), str(index), text(annot.get('/DA')), number(annot.get('/Q')),
                      numbers(annot.get('/RD')), number(annot.get('/Rotate')), text(annot.get('/RC')),
                      text(annot.get('/DS'))]
            yield '\t'.join(fields)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        read(sys.argv[2:])

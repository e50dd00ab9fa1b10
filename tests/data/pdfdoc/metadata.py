#!/usr/bin/python3
"""Document information, made and read with pikepdf and pdfinfo.

  metadata.py make FILE    writes FILE, one page and an Info dictionary
                           holding a Title beyond PDFDocEncoding (stored as
                           UTF-16), an Author in PDFDocEncoding, a custom key
                           with an empty text, a Trapped name and a date;
  metadata.py read FILE... prints, after a line "file FILE", for each FILE
                           that pikepdf opens, one line per Info entry
                           ("docinfo KEY VALUE", the value "-" when it is no
                           string) as pikepdf's docinfo reads it, then one
                           line per standard entry pdfinfo (poppler-utils)
                           shows ("pdfinfo KEY VALUE", dates undecoded);
  metadata.py xmp FILE     prints the XMP packet's dc:title and dc:creator
                           as pikepdf's open_metadata reads them, one a line.
Keys and values are the hexadecimal digits of their UTF-8 text (a "-" for
an empty one).

Needs python3-pikepdf and poppler-utils (Debian).
"""
import subprocess
import sys

import pikepdf
from pikepdf import Name

PDFINFO_KEYS = ('Title', 'Subject', 'Keywords', 'Author', 'Creator', 'Producer', 'CreationDate', 'ModDate')


def hexed(text):
    return text.encode('utf-8').hex() or '-'


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    info = pdf.trailer.Info = pdf.make_indirect(pikepdf.Dictionary())
    info.Title = pikepdf.String('Übersicht — Ресурсы ✓')
    info.Author = pikepdf.String('Zoë Ångström')
    info.Empty = pikepdf.String('')
    info.Trapped = Name('/True')
    info.CreationDate = pikepdf.String('D:20240102030405Z')
    pdf.save(path, static_id=True)


def pdfinfo(path):
    output = subprocess.run(['pdfinfo', '-enc', 'UTF-8', '-rawdates', path], capture_output=True).stdout
    for line in output.decode('utf-8', 'replace').splitlines():
        key, colon, value = line.partition(':')
        if colon and key in PDFINFO_KEYS:
            print('pdfinfo %s %s' % (key, hexed(value.strip())))


def read(paths):
    for path in paths:
        try:
            pdf = pikepdf.open(path)
            entries = list(pdf.docinfo.items()) if '/Info' in pdf.trailer else []
        except Exception:
            continue
        print('file ' + path)
        for key, value in entries:
            text = hexed(str(value)) if isinstance(value, pikepdf.String) else '-'
            print('docinfo %s %s' % (hexed(str(key)[1:]), text))
        pdfinfo(path)


def xmp(path):
    with pikepdf.open(path) as pdf:
        meta = pdf.open_metadata()
        print(meta.get('dc:title', ''))
        print(meta.get('dc:creator', ''))


if __name__ == '__main__':
    {'make': lambda: make(sys.argv[2]), 'read': lambda: read(sys.argv[2:]),
     'xmp': lambda: xmp(sys.argv[2])}[sys.argv[1]]()

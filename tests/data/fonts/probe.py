#!/usr/bin/python3
"""Makes probe pages of the simple fonts of PDF files, for the font tests.

Usage: probe.py OUTDIR FILE.pdf...   (needs the Debian package python3-pikepdf)

Every simple font dictionary (Type1, MMType1, TrueType, Type3) that a page of
the files uses is copied, with what it refers to, into a file of its own,
OUTDIR/probe-N.pdf, whose one page shows each code 0 to 255 as a word of its
own: code C at x 20 and baseline PAGE_HEIGHT - STEP * (C + 1), in font /F1 at
SIZE points. One line per probe is printed: the probe's path, the source file
and the font's object number there.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

SIZE = 8
STEP = 20
PAGE_HEIGHT = STEP * 260
SIMPLE = {"/Type1", "/MMType1", "/TrueType", "/Type3"}


def fonts_of(pdf):
    seen = set()
    for page in pdf.pages:
        resources = page.obj.get("/Resources", Dictionary())
        fonts = resources.get("/Font", Dictionary())
        for key in fonts.keys():
            font = fonts[key]
            if font.objgen in seen or str(font.get("/Subtype")) not in SIMPLE:
                continue
            seen.add(font.objgen)
            yield font


def write_probe(out, font, path):
    """Saves out with one page showing every code of font (a dictionary of
    out) as a word of its own."""
    lines = [f"BT /F1 {SIZE} Tf 20 {PAGE_HEIGHT - STEP * (code + 1)} Td <{code:02X}> Tj ET"
             for code in range(256)]
    content = out.make_stream("\n".join(lines).encode())
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 400, PAGE_HEIGHT]),
                      Resources=Dictionary(Font=Dictionary(F1=font)), Contents=content)
    out.pages.append(pikepdf.Page(page))
    out.save(path, static_id=True)


def probe(font, path):
    out = pikepdf.new()
    write_probe(out, out.copy_foreign(font), path)


def main():
    outdir, sources = sys.argv[1], sys.argv[2:]
    count = 0
    for source in sources:
        with pikepdf.open(source) as pdf:
            for font in fonts_of(pdf):
                path = os.path.join(outdir, f"probe-{count}.pdf")
                probe(font, path)
                print(path, source, font.objgen[0])
                count += 1


if __name__ == "__main__":
    main()

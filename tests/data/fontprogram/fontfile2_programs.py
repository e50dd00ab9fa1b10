#!/usr/bin/python3
"""Copies the TrueType programs that PDF files embed (FontFile2 streams of
font descriptors) into files of their own, for the font-program tests.

Usage: fontfile2_programs.py OUTDIR FILE.pdf...   (needs python3-pikepdf)

Each decoded program goes to OUTDIR/<file name>-<object number>.ttf. One line
per program is printed: its path and the embedding mode the PDF font asks of
it: 1 for the descendant of a Type 0 font, 4 for a simple font flagged
symbolic, 2 for any other simple font."""
import os
import sys

import pikepdf

SYMBOLIC = 4


def descriptors_with_fonts(pdf):
    """Yields (descriptor, font dictionary) for every font that has a
    descriptor."""
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Dictionary) and obj.get("/Type") == "/Font" and "/FontDescriptor" in obj:
            yield obj.FontDescriptor, obj


def mode_of(font, descriptor):
    if font.get("/Subtype") == "/CIDFontType2":
        return 1
    return 4 if int(descriptor.get("/Flags", 0)) & SYMBOLIC else 2


def main():
    out = sys.argv[1]
    for path in sys.argv[2:]:
        pdf = pikepdf.open(path)
        stem = os.path.splitext(os.path.basename(path))[0]
        seen = set()
        for descriptor, font in descriptors_with_fonts(pdf):
            if "/FontFile2" not in descriptor or descriptor.objgen in seen:
                continue
            seen.add(descriptor.objgen)
            target = os.path.join(out, f"{stem}-{descriptor.FontFile2.objgen[0]}.ttf")
            with open(target, "wb") as program:
                program.write(descriptor.FontFile2.read_bytes())
            print(target, mode_of(font, descriptor))


if __name__ == "__main__":
    main()

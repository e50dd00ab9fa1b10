#!/usr/bin/python3
"""Prints what pikepdf reads of the fonts of PDF files, for the tests of the
adapter's font cache and glyph procedures.

Usage: type3_readings.py FILE.pdf...   (needs python3-pikepdf)

For each file the line "file PATH", then, for every numbered font dictionary
in the order of the object numbers, "N font KIND" (KIND: type3, type0,
simple or cid for a CIDFontType0 or CIDFontType2 dictionary), and for each
glyph procedure of a Type 3 font "N proc NAME COLORED WIDTH L B R T": the
procedure classified as its content says. The last d0 (two operands or more)
or d1 (six or more) decides: d1 gives an uncoloured glyph of its first
operand's width and the box of its last four operands; d0 in a font with a
proper FontBBox gives a coloured glyph in that box when the content has a
colour operator, sh or Do, else an uncoloured one in the box of the last d1
before it (the font's box without one); d0 in a font without a proper box a
coloured glyph of box zero. Without d0 or d1, or content pikepdf cannot
parse, the glyph is uncoloured, of width 0, in the font's box (or zero).
Numbers are printed as %g."""
import sys

import pikepdf

COLOR = {"CS", "cs", "G", "g", "K", "k", "RG", "rg", "SC", "sc", "SCN", "scn", "sh", "Do"}


def number(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return 0.0


def normalised(values):
    left, bottom, right, top = values
    return [min(left, right), min(bottom, top), max(left, right), max(bottom, top)]


def font_box(font):
    box = font.get("/FontBBox")
    if not isinstance(box, pikepdf.Array):
        return None
    values = normalised([number(box[i]) if i < len(box) else 0.0 for i in range(4)])
    return values if values[0] != values[2] and values[1] != values[3] else None


def classify(stream, box):
    start = ("uncolored", 0.0, box or [0.0] * 4)
    try:
        operators = pikepdf.parse_content_stream(stream)
    except Exception:
        return start
    last, width, scanned, colors = None, 0.0, box or [0.0] * 4, False
    for operands, operator in operators:
        name = str(operator)
        colors = colors or name in COLOR
        needed = {"d0": 2, "d1": 6}.get(name)
        if needed is None or len(operands) < needed:
            continue
        first = list(operands)[len(operands) - needed:]
        last, width = name, number(first[0])
        if name == "d1":
            scanned = normalised([number(v) for v in first[2:6]])
    if last is None:
        return start
    if last == "d1":
        return ("uncolored", width, scanned)
    if box is None:
        return ("colored", width, [0.0] * 4)
    return ("colored", width, box) if colors else ("uncolored", width, scanned)


def kind(font):
    subtype = font.get("/Subtype")
    if subtype == "/Type3":
        return "type3"
    if subtype == "/Type0":
        return "type0"
    if subtype in ("/CIDFontType0", "/CIDFontType2"):
        return "cid"
    return "simple"


def main():
    for path in sys.argv[1:]:
        print("file " + path)
        try:
            pdf = pikepdf.open(path)
        except Exception:
            continue
        for number_ in range(1, len(pdf.objects)):
            try:
                font = pdf.get_object(number_, 0)
            except Exception:
                continue
            if not isinstance(font, pikepdf.Dictionary) or font.get("/Type") != "/Font":
                continue
            print("%d font %s" % (number_, kind(font)))
            procedures = font.get("/CharProcs")
            if kind(font) != "type3" or not isinstance(procedures, pikepdf.Dictionary):
                continue
            box = font_box(font)
            for name in procedures.keys():
                procedure = procedures[name]
                if not isinstance(procedure, pikepdf.Stream):
                    continue
                colored, width, scanned = classify(procedure, box)
                print("%d proc %s %s %g %s" % (number_, name[1:], colored, width,
                                              " ".join("%g" % v for v in scanned)))


main()

#!/usr/bin/python3
"""Checks content written by the content generator against pikepdf
(python3-pikepdf), mutool (mupdf-tools) and ghostscript.

Usage: generator_scripts.py DIR. DIR holds NAME.bin for each script of
SCRIPTS, as the generator test writes them. For each, the written content
must read with pikepdf.parse_content_stream as the operators listed here,
and a page with it must render at 72 dpi with mutool draw and with
ghostscript's png16m device exactly as a page with the listed operators
written by pikepdf.unparse_content_stream. Prints "NAME ok" or "NAME" and
what differed, one line per script.
"""
import decimal
import os
import subprocess
import sys

import pikepdf
from pikepdf import Array, Name, Operator, String


# The documents of the snippets below, which their objects need alive.
SNIPPETS = []


def inline(text):
    """The inline image of a content snippet, as pikepdf reads it."""
    SNIPPETS.append(pikepdf.new())
    return pikepdf.parse_content_stream(SNIPPETS[-1].make_stream(text))[0]


def tj(*elements):
    return ([Array([String(e) if isinstance(e, bytes) else e for e in elements])], Operator("TJ"))


def op(name, *operands):
    return (list(operands), Operator(name))


SCRIPTS = {
    # The close and clip of a path land at its end, in front of the
    # painting operator; curves take the v, y and c forms.
    "paths": [
        op("q"), op("rg", 1, 0, 0),
        op("m", 10, 10), op("l", 100, 10), op("v", 150, 50, 100, 90), op("y", 80, 95, 40, 60),
        op("c", 30, 50, 20, 40, 10, 10), op("h"), op("W*"), op("f"), op("Q"),
        op("q"), op("re", 0, 100, 60, 60), op("W"), op("n"),
        op("RG", 0, 0, 1), op("w", 4), op("m", 10, 110), op("l", 190, 190), op("s"), op("Q"),
        op("m", 120, 120), op("l", 190, 120), op("l", 190, 190), op("h"),
        op("m", 130, 130), op("l", 180, 130), op("l", 180, 180), op("B*"),
        op("re", 110, 10, 60, 30), op("b"),
    ],
    # Text arrays start with a string and alternate with numbers.
    "text": [
        op("BT"), op("Tf", Name("/F1"), 14), op("Tm", 1, 0, 0, 1, 10, 150),
        tj(b"", -50, b"Hello", 0, b"World", -120, b"!"),
        op("TL", 16), op("'", String("quoted")), op("\"", 2, 0.5, String("spaced")),
        op("Td", 0, -30), op("Tj", String("(paren)")), tj(b"a", 0, b"b"), op("ET"),
    ],
    # Marked content with a property list given inline and by name.
    "marked": [
        op("BDC", Name("/Span"), pikepdf.Dictionary(MCID=0, Lang=String("en"))),
        op("re", 10, 10, 50, 50), op("f"), op("EMC"),
        op("BDC", Name("/Tag"), Name("/P1")), op("g", 0.5), op("re", 70, 70, 50, 50), op("f"), op("EMC"),
        op("MP", Name("/Here")), op("DP", Name("/There"), Name("/P1")),
        op("BMC", Name("/Artifact")), op("G", 0.25), op("m", 0, 0), op("l", 200, 200), op("S"), op("EMC"),
    ],
    # Inline images, one with an Indexed space whose palette is a string.
    "inline": [
        op("q"), op("cm", 100, 0, 0, 50, 20, 20),
        inline(b"BI /W 4 /H 2 /BPC 8 /CS /RGB ID \xff\x00\x00\x00\xff\x00\x00\x00\xff\x80\x80\x80"
               b"\x00\x00\x00\xff\xff\xff\x10\x20\x30\x40\x50\x60 EI"),
        op("Q"), op("q"), op("cm", 50, 0, 0, 50, 130, 130),
        inline(b"BI /W 2 /H 2 /BPC 1 /CS [/I /RGB 1 <FF00000000FF>] ID \x40\x80 EI"),
        op("Q"),
    ],
}


def normal(value):
    """A comparable form of an operand."""
    if isinstance(value, pikepdf.PdfInlineImage):
        # pikepdf keeps the white space in front of "EI" with the data.
        data = bytes(value._data._inline_image_raw_bytes())
        return ("image", normal(value.obj), data[:-1] if data[-1:].isspace() else data)
    if isinstance(value, Name):
        return ("name", str(value))
    if isinstance(value, String):
        return ("string", bytes(value))
    if isinstance(value, Array):
        return [normal(v) for v in value]
    if isinstance(value, pikepdf.Dictionary):
        return ("dict", sorted((k, normal(v)) for k, v in value.items()))
    if isinstance(value, (int, float, decimal.Decimal)) and not isinstance(value, bool):
        return ("number", round(float(value), 9))
    return ("other", repr(value))


def instructions(items):
    return [(str(item.operator), [normal(v) for v in item.operands]) for item in items]


def page_file(content, path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(200, 200))
    page = pdf.pages[0]
    page.Contents = pdf.make_stream(content)
    page.Resources = pikepdf.Dictionary(
        Font=pikepdf.Dictionary(F1=pikepdf.Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)),
        Properties=pikepdf.Dictionary(P1=pikepdf.Dictionary(Purpose=String("test"))))
    pdf.save(path, static_id=True)


def renders(pdf, png):
    """The page drawn by mutool and by ghostscript."""
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", png + ".mu.png", pdf], check=True,
                   stderr=subprocess.DEVNULL)
    subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72",
                    "-sOutputFile=" + png + ".gs.png", pdf], check=True,
                   stderr=subprocess.DEVNULL)
    result = []
    for suffix in (".mu.png", ".gs.png"):
        with open(png + suffix, "rb") as f:
            result.append(f.read())
    return result


def check(directory, name, expected):
    with open(os.path.join(directory, name + ".bin"), "rb") as f:
        written = f.read()
    pdf = pikepdf.new()
    ours = instructions(pikepdf.parse_content_stream(pdf.make_stream(written)))
    theirs = instructions(pikepdf.parse_content_stream(
        pdf.make_stream(pikepdf.unparse_content_stream(expected))))
    if ours != theirs:
        for index, (a, b) in enumerate(zip(ours, theirs)):
            if a != b:
                return "operator %d: %r, pikepdf %r" % (index, a, b)
        return "%d operators, pikepdf %d" % (len(ours), len(theirs))
    base = os.path.join(directory, name)
    page_file(written, base + ".ours.pdf")
    page_file(pikepdf.unparse_content_stream(expected), base + ".theirs.pdf")
    ours_png = renders(base + ".ours.pdf", base + ".ours")
    theirs_png = renders(base + ".theirs.pdf", base + ".theirs")
    for tool, a, b in zip(("mutool", "ghostscript"), ours_png, theirs_png):
        if a != b:
            return tool + " renders differently"
    return "ok"


def main():
    for name, expected in SCRIPTS.items():
        print(name, check(sys.argv[1], name, expected))


main()

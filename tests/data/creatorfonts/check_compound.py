#!/usr/bin/python3
"""Checks a page of text shown through the fonts of compound fonts (TrueType
fonts not embedded, one simple font per Windows code page and CID-keyed
fonts beside them) against qpdf, poppler-utils (pdffonts, pdftotext,
pdftoppm), pikepdf and fontTools (Debian packages qpdf, poppler-utils,
python3-pikepdf, python3-fonttools, python3-pil).

    check_compound.py PDF REFERENCE MANIFEST

PDF holds the page, REFERENCE the same lines in the same fonts embedded
through Identity-H. MANIFEST lines:

    font NUMBER CODEPAGE FILE   a code-page font: object, code page (-1: the
                                symbol set), the font file it names
    text LINE                   a line of the page, in UTF-8, top to bottom
    type TYPE                   the font type pdffonts is to give the
                                code-page fonts ("TrueType" or "Type 1")

Prints one line per finding, then "fonts N" (the fonts pdffonts lists) and
"ok" when everything holds: qpdf --check is clean; pdffonts lists every
font of the page, the code-page fonts not embedded and of the type asked,
those of one font file with one descriptor object; pdftotext gives the lines; each
code-page font's widths are fontTools' advances of the glyphs the code
page's characters select (0 for a code without character or glyph); and
pdftoppm draws the page as it draws the reference.
"""
import math
import os
import subprocess
import sys
import tempfile

import pikepdf
from fontTools.ttLib import TTFont
from PIL import Image, ImageChops

# The characters of the codes 32 to 55 of the symbol set.
SYMBOLS = [0x20, 0x25A0, 0x25A1, 0x25AA, 0x25AB, 0x25AC, 0x25B2, 0x25BA, 0x25BC, 0x25C4, 0x25CA, 0x25CB,
           0x25CC, 0x25CF, 0x25D8, 0x25D9, 0x25E6, 0x2663, 0x2666, 0x2665, 0x2660, 0x2192, 0x2194, 0x2195]
# Pixels of the two drawings that may differ by more than antialiasing.
MAX_DIFFERING = 0.001


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def character(code, page):
    if page == -1:
        return SYMBOLS[code - 32] if 32 <= code < 32 + len(SYMBOLS) else None
    try:
        return ord(bytes([code]).decode("cp%d" % page))
    except UnicodeDecodeError:
        return None


def advance(font, unicode):
    glyph = font.getBestCmap().get(unicode) if unicode is not None else None
    if glyph is None:
        return 0
    return math.floor(font["hmtx"][glyph][0] * 1000.0 / font["head"].unitsPerEm + 0.5)


def check_widths(pdf, number, page, path, findings):
    font = TTFont(path, fontNumber=0)
    dictionary = pdf.get_object(number, 0)
    first = int(dictionary.FirstChar)
    for index, width in enumerate(dictionary.Widths):
        code = first + index
        wanted = advance(font, character(code, page))
        if int(width) != wanted:
            findings.append("font %d (%d): code %d has width %d, fontTools %d" % (number, page, code, width,
                                                                              wanted))


def page_fonts(pdf):
    fonts = pdf.pages[0].Resources.Font
    return {str(name): fonts[name] for name in fonts.keys()}


def check_fonts(pdf, path, manifest, findings):
    listed = run("pdffonts", path).stdout.splitlines()[2:]
    fonts = page_fonts(pdf)
    if len(listed) != len(fonts):
        findings.append("pdffonts lists %d fonts, the page has %d" % (len(listed), len(fonts)))
    code_page_fonts = {number for number, _, _ in manifest["fonts"]}
    for line in listed:
        fields = line.split()
        number = int(fields[-2])
        if number in code_page_fonts and (manifest["type"] not in line or fields[-5] != "no"):
            findings.append("pdffonts: " + line)
    descriptors = {}
    for font in fonts.values():
        if font.Subtype != "/Type0" and "/FontDescriptor" in font:
            descriptors.setdefault(str(font.BaseFont), set()).add(font.FontDescriptor.objgen)
    for name, shared in descriptors.items():
        if len(shared) != 1:
            findings.append("the simple fonts of %s have %d descriptors" % (name, len(shared)))
    return len(listed)


def logical(line):
    """pdftotext gives a right-to-left line in visual order between
    embedding marks."""
    if line.startswith("\u202b") and line.endswith("\u202c"):
        return line[1:-1][::-1]
    return line


def check_text(path, lines, findings):
    text = run("pdftotext", "-enc", "UTF-8", path, "-").stdout
    got = [logical(line) for line in text.replace("\f", "").splitlines() if line.strip()]
    if got != lines:
        findings.append("pdftotext gives %r, not %r" % (got, lines))


def draw(path, folder, name):
    prefix = os.path.join(folder, name)
    run("pdftoppm", "-r", "100", "-gray", "-singlefile", path, prefix)
    return Image.open(prefix + ".pgm")


def check_drawing(path, reference, findings):
    with tempfile.TemporaryDirectory() as folder:
        shown, wanted = draw(path, folder, "page"), draw(reference, folder, "reference")
        difference = ImageChops.difference(shown, wanted).point(lambda value: 255 if value > 64 else 0)
        differing = difference.histogram()[255]
        if differing > MAX_DIFFERING * shown.width * shown.height:
            box = difference.getbbox()
            findings.append("pdftoppm draws %d pixels otherwise than the reference, within %s" % (differing,
                                                                                              box))
        if shown.histogram()[0:128] == wanted.histogram()[0:128] == [0] * 128:
            findings.append("pdftoppm draws nothing")


def main():
    path, reference, manifest_path = sys.argv[1:4]
    manifest = {"fonts": [], "lines": [], "type": "TrueType"}
    with open(manifest_path, encoding="utf-8") as lines:
        for line in lines:
            kind, _, rest = line.rstrip("\n").partition(" ")
            if kind == "font":
                number, page, font = rest.split(" ", 2)
                manifest["fonts"].append((int(number), int(page), font))
            elif kind == "text":
                manifest["lines"].append(rest)
            elif kind == "type":
                manifest["type"] = rest
    findings = []
    check = run("qpdf", "--check", path)
    if check.returncode != 0 or "No syntax or stream encoding errors found" not in check.stdout:
        findings.append("qpdf --check: " + check.stdout + check.stderr)
    pdf = pikepdf.open(path)
    count = check_fonts(pdf, path, manifest, findings)
    for number, page, font in manifest["fonts"]:
        check_widths(pdf, number, page, font, findings)
    check_text(path, manifest["lines"], findings)
    check_drawing(path, reference, findings)
    for finding in findings:
        print(finding)
    print("fonts %d" % count)
    if not findings:
        print("ok")


main()

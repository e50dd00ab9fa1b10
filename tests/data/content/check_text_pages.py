#!/usr/bin/python3
"""Checks the text pages of the generator's text peer test.

Usage: check_text_pages.py PDF MANIFEST. MANIFEST holds, for each page, a
line naming the font file (path, face index, simple or not), one JSON line
per text line (text state, starting text matrix, the advances the generator
measured or the caller gave, GetWidthEx) and a line "page".

Per page: qpdf --check is clean; pdffonts lists the page's font as embedded;
pdftotext gives every line's text, U+E000 and U+0F00 (which the faces lack) as bullets,
and the first word of every upright line starts at the line's origin in its
-bbox-layout word boxes;
every glyph's origin that mutool draw -F stext reports is within 0.05 pt
of where the advances put it; GetWidthEx and each advance equal the fontTools
sum (Widths in thousandths as the font dictionary holds them, times the
size, plus Tc, plus Tw for the one-byte space, times Tz) within 1e-6; and the
positioning operators pikepdf.parse_content_stream reads are the expected
ones. Prints "ok N" or "failed N: why" per page.
"""
import json
import math
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import pikepdf
from fontTools.ttLib import TTFont

TOLERANCE_POSITION = 0.05
TOLERANCE_WIDTH = 1e-6
MISSING = (0xE000, 0x0F00)
BULLET = 0x2022


def read_manifest(path):
    pages, page = [], None
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line == "page":
            pages.append(page)
            page = None
        elif page is None:
            page = {"font": json.loads(line), "lines": []}
        else:
            page["lines"].append(json.loads(line))
    return pages


def shown(text):
    return [BULLET if u in MISSING else u for u in text]


def font_widths(font):
    ttf = TTFont(font["font"], fontNumber=font["index"])
    cmap = ttf.getBestCmap()
    upm = ttf["head"].unitsPerEm
    hmtx = ttf["hmtx"]

    def width(u):
        glyph = cmap.get(u, cmap.get(BULLET))
        # The font dictionary holds whole thousandths.
        return math.floor(hmtx[glyph][0] * 1000.0 / upm + 0.5)

    return width


def advances(line, width, simple):
    out = []
    for u in shown(line["text"]):
        spacing = line["tw"] if simple and u == 32 else 0
        out.append((width(u) / 1000.0 * line["size"] + line["tc"] + spacing) * line["th"])
    return out


def check_widths(page):
    width = font_widths(page["font"])
    for number, line in enumerate(page["lines"]):
        expected = advances(line, width, page["font"]["simple"])
        if abs(sum(expected) - line["width"]) > TOLERANCE_WIDTH:
            return "line %d width %r, fontTools %r" % (number, line["width"], sum(expected))
        # A justified line's advances are the caller's.
        if abs(sum(line["advances"]) - line["width"]) > TOLERANCE_WIDTH:
            continue
        for i, (got, want) in enumerate(zip(line["advances"], expected)):
            if abs(got - want) > TOLERANCE_WIDTH:
                return "line %d char %d advance %r, fontTools %r" % (number, i, got, want)
    return None


def origins(line):
    """Where each glyph but the spaces starts, in page space."""
    a, b, c, d, e, f = line["matrix"]
    at, out = 0.0, []
    for u, advance in zip(shown(line["text"]), line["advances"]):
        if u != 32:
            out.append((chr(u), at * a + line["rise"] * c + e, at * b + line["rise"] * d + f))
        at += advance
    return out


def check_origins(pdf, number, page, height):
    stext = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", pdf, str(number)],
                           capture_output=True, check=True).stdout
    chars = [(ch.get("c"), float(ch.get("x")), float(ch.get("y")))
             for ch in ET.fromstring(stext).iter("char")]
    for index, line in enumerate(page["lines"]):
        for c, x, y in origins(line):
            if not any(got == c and abs(gx - x) <= TOLERANCE_POSITION and
                       abs(height - gy - y) <= TOLERANCE_POSITION for got, gx, gy in chars):
                near = [(got, gx, height - gy) for got, gx, gy in chars if got == c]
                near.sort(key=lambda g: abs(g[1] - x) + abs(g[2] - y))
                return "line %d %r not at %.3f %.3f (nearest %r)" % (index, c, x, y, near[:1])
    return None


def check_text(pdf, number, page):
    text = subprocess.run(["pdftotext", "-raw", "-f", str(number), "-l", str(number), pdf, "-"],
                          capture_output=True, check=True).stdout.decode("utf-8")
    flat = re.sub(r"\s", "", text)
    for index, line in enumerate(page["lines"]):
        want = re.sub(r"\s", "", "".join(chr(u) for u in shown(line["text"])))
        if want not in flat:
            return "line %d text %r missing from %r" % (index, want, flat)
    return None


def check_words(pdf, number, page, height):
    """The first word of each upright line starts at the line's origin in
    pdftotext -bbox-layout's word boxes."""
    layout = subprocess.run(["pdftotext", "-bbox-layout", "-f", str(number), "-l", str(number), pdf, "-"],
                            capture_output=True, check=True).stdout.decode("utf-8")
    words = [(float(x), float(top), float(bottom), text) for x, top, bottom, text in
             re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>',
                        layout)]
    for index, line in enumerate(page["lines"]):
        a, b, c, d, e, f = line["matrix"]
        if (a, b, c, d) != (1, 0, 0, 1):
            continue
        first = "".join(chr(u) for u in shown(line["text"])).split(" ")[0]
        baseline = height - f - line["rise"]
        # Letters spread by a justified line may stand as words of their own.
        if not any(text and first.startswith(text) and abs(x - e) <= TOLERANCE_POSITION and
                   top <= baseline <= bottom
                   for x, top, bottom, text in words):
            return "line %d word %r not at %.3f" % (index, first, e)
    return None


def check_fonts(pdf, number):
    listing = subprocess.run(["pdffonts", "-f", str(number), "-l", str(number), pdf],
                             capture_output=True, check=True).stdout.decode()
    rows = listing.splitlines()[2:]
    if len(rows) != 1 or " yes " not in rows[0]:
        return "pdffonts lists %r" % rows
    return None


def positioning(pdf, number):
    ops = []
    for operands, operator in pikepdf.parse_content_stream(pdf.pages[number - 1]):
        name = str(operator)
        if name in ("Td", "TD"):
            ops.append("%s %s" % (" ".join("%g" % float(v) for v in operands), name))
        elif name in ("T*", "Tm"):
            ops.append(name)
        elif name == "TJ":
            ops.append("TJ")
    return ops


def expected_positioning(page):
    # The script's moves: one Td from the page's origin, TD down the page,
    # T* at the leading the last TD set, Tm for new line matrices; the
    # justified lines are written with TJ.
    ops = ["72 700 Td", "0 -14 TD", "T*", "0 -32 TD", "0 -50 TD", "0 -30 TD", "0 -20 TD", "Tm", "Tm",
           "Tm", "TJ", "0 -13 TD", "TJ"]
    if len(page["lines"]) > 11:
        ops.append("0 -87 TD")
    return ops


def main():
    pdf_path, manifest = sys.argv[1], sys.argv[2]
    check = subprocess.run(["qpdf", "--check", pdf_path], capture_output=True)
    pages = read_manifest(manifest)
    pdf = pikepdf.open(pdf_path)
    for number, page in enumerate(pages, start=1):
        height = float(pdf.pages[number - 1].MediaBox[3])
        problem = None
        if check.returncode != 0:
            problem = "qpdf --check: %s" % check.stdout.decode()[-400:]
        problem = problem or check_fonts(pdf_path, number)
        problem = problem or check_text(pdf_path, number, page)
        problem = problem or check_words(pdf_path, number, page, height)
        problem = problem or check_origins(pdf_path, number, page, height)
        problem = problem or check_widths(page)
        if not problem:
            ops = positioning(pdf, number)
            if ops != expected_positioning(page):
                problem = "operators %r" % ops
        print("ok %d" % number if not problem else "failed %d: %s" % (number, problem))


main()

#!/usr/bin/python3
"""Prints what pikepdf and fontTools read from the fonts that the pages of a
PDF file name in their (inherited) Font resources, for the font-adapter tests.

Usage: font_readings.py FILE.pdf [PASSWORD]   (needs python3-pikepdf and
python3-fonttools)

For each numbered font dictionary other than Type 3, in the order of the
object numbers, the lines
  N name BASEFONT
  N metrics FAMILY|STRETCH|WEIGHT|FLAGS|LEFT BOTTOM RIGHT TOP|ITALIC|ASCENT|
            DESCENT|LEADING|CAPHEIGHT|XHEIGHT|STEMV|STEMH|AVGWIDTH|MAXWIDTH
  N system REGISTRY|ORDERING|SUPPLEMENT
  N file LENGTH HASH OPENS
  N map LENGTH HASH
are printed, N being the object number: metrics when the font (for a Type 0
font, its descendant) has a descriptor, with the symbolic flag (4) left out
of FLAGS and the weight truncated; system for Type 0 fonts; file for an
embedded program, with the 64-bit FNV-1a hash of its decoded bytes and
OPENS 1 when fontTools reads it (as an sfnt, a bare CFF or a Type 1 font,
whose encrypted part it decrypts where its PostScript reader gives up);
map for a CIDFontType2 descendant's CIDToGIDMap stream. Numbers are printed
as %g, text with every character outside ASCII as \\uXXXX."""
import io
import sys
import tempfile

import pikepdf
from fontTools.cffLib import CFFFontSet
from fontTools.misc import eexec
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont

KEYS = ("/FontFile", "/FontFile2", "/FontFile3")


def fnv(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def text(value):
    return "".join(c if ord(c) < 128 else f"\\u{ord(c):04x}" for c in value)


def number(value):
    return "%g" % float(value)


def resources(page):
    node = page
    while node is not None:
        if "/Resources" in node:
            return node.Resources
        node = node.get("/Parent")
    return {}


def page_fonts(pdf):
    fonts = {}
    for page in pdf.pages:
        for _, font in resources(page.obj).get("/Font", {}).items():
            if font.is_indirect and font.get("/Subtype") != "/Type3":
                fonts[font.objgen[0]] = font
    return fonts


def opens_type1(data, length1, length2):
    """fontTools's PostScript reader refuses some subset fonts as common
    producers write them, and programs with the traits of traits.pdf; their
    encrypted part is read instead: it decrypts to the private dictionary
    and the charstrings."""
    with tempfile.NamedTemporaryFile(suffix=".t1") as program:
        program.write(data)
        program.flush()
        try:
            T1Font(program.name).parse()
            return 1
        except Exception:  # read as below
            pass
    clear, _ = eexec.decrypt(encrypted_part(data, length1, length2), 55665)
    return int(b"/Private" in clear and b"/CharStrings" in clear)


def encrypted_part(data, length1, length2):
    """The binary segments of PFB bytes, else the part that Length1 and
    Length2 delimit."""
    if data[:1] != b"\x80":
        return data[length1:length1 + length2]
    part, at = b"", 0
    while at + 6 <= len(data) and data[at] == 0x80 and data[at + 1] in (1, 2):
        size = int.from_bytes(data[at + 2:at + 6], "little")
        if data[at + 1] == 2:
            part += data[at + 6:at + 6 + size]
        at += 6 + size
    return part


def opens(data, subtype, length1, length2):
    try:
        if data[:4] in (b"\x00\x01\x00\x00", b"OTTO", b"true"):
            TTFont(io.BytesIO(data)).getGlyphOrder()
        elif subtype in ("/Type1C", "/CIDFontType0C"):
            CFFFontSet().decompile(io.BytesIO(data), None)
        else:
            return opens_type1(data, length1, length2)
        return 1
    except Exception:  # any failure to read counts as not opened
        return 0


def metrics(d):
    flags = int(d.get("/Flags", 0)) & ~4
    box = d.get("/FontBBox", [0, 0, 0, 0])
    fields = [text(str(d.get("/FontFamily", ""))), text(str(d.get("/FontStretch", ""))[1:]),
              str(int(float(d.get("/FontWeight", 0)))), str(flags), " ".join(number(v) for v in box)]
    for key in ("ItalicAngle", "Ascent", "Descent", "Leading", "CapHeight", "XHeight", "StemV", "StemH",
                "AvgWidth", "MaxWidth"):
        fields.append(number(d.get("/" + key, 0)))
    return "|".join(fields)


def main():
    pdf = pikepdf.open(sys.argv[1], password=sys.argv[2] if len(sys.argv) > 2 else "")
    for num, font in sorted(page_fonts(pdf).items()):
        print(f"{num} name {text(str(font.get('/BaseFont', '/Unknown'))[1:])}")
        descendant = font
        if font.get("/Subtype") == "/Type0":
            descendants = font.get("/DescendantFonts")
            descendant = descendants[0] if descendants is not None and len(descendants) > 0 else None
        d = descendant.get("/FontDescriptor") if descendant is not None else None
        if d is not None:
            print(f"{num} metrics {metrics(d)}")
        if font.get("/Subtype") == "/Type0":
            info = descendant.get("/CIDSystemInfo", {}) if descendant is not None else {}
            print(f"{num} system {text(str(info.get('/Registry', '')))}|{text(str(info.get('/Ordering', '')))}"
                  f"|{int(info.get('/Supplement', 0))}")
        key = next((k for k in KEYS if d is not None and k in d), None)
        if key is not None and d[key].is_indirect:
            data = d[key].read_bytes()
            program = d[key]
            readable = opens(data, str(program.get("/Subtype", "")), int(program.get("/Length1", 0)),
                             int(program.get("/Length2", 0)))
            print(f"{num} file {len(data)} {fnv(data)} {readable}")
        if descendant is not None and descendant.get("/Subtype") == "/CIDFontType2":
            gid_map = descendant.get("/CIDToGIDMap")
            if isinstance(gid_map, pikepdf.Stream):
                data = gid_map.read_bytes()
                print(f"{num} map {len(data)} {fnv(data)}")


main()

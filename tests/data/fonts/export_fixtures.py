#!/usr/bin/python3
"""Writes one-page PDF files of the embedded font kinds the producers' files
lack, for the font export tests (needs python3-pikepdf, python3-fonttools,
fonts-dejavu-core and fonts-urw-base35):

    export_fixtures.py OUTDIR

  symbolic-truetype.pdf  a symbolic TrueType subset of DejaVu Sans without
                         encoding, its (3,0) cmap at 0xF000 + code
  cid-truetype.pdf       a CID-keyed TrueType subset (Identity-H) whose
                         CIDToGIDMap stream gives the glyphs in reverse order,
                         Latin and Greek text
  type1-differences.pdf  Nimbus Sans as a Type 1 font whose Differences swap
                         A and B and put Euro, fi and Aring on other codes,
                         without ToUnicode map

Each page shows TEXT, in 24 points.
"""
import os
import sys

import pikepdf
from fontTools import agl, subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NIMBUS = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular"
TEXT = "Symbolic glyphs"
GREEK = "CID fonts Ελληνικά"
FIRST_CID = 10


def subset_of(text):
    font = TTFont(DEJAVU)
    options = subset.Options()
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def saved(font):
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "export-fixture-%d.ttf" % os.getpid())
    font.save(path)
    data = open(path, "rb").read()
    os.remove(path)
    return data


def to_unicode(pairs, width):
    """A ToUnicode CMap of (code, text) pairs, codes of width bytes."""
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
             "1 begincodespacerange <%s> <%s> endcodespacerange" % ("00" * width, "FF" * width),
             "%d beginbfchar" % len(pairs)]
    lines += ["<%0*X> <%s>" % (2 * width, code, text.encode("utf-16-be").hex().upper()) for code, text in pairs]
    lines += ["endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"]
    return "\n".join(lines).encode()


def page(pdf, font, codes):
    content = b"BT /F1 24 Tf 40 100 Td <" + codes.hex().upper().encode() + b"> Tj ET"
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 500, 200],
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=pdf.make_indirect(font))),
        Contents=pdf.make_stream(content))))


def descriptor(pdf, name, flags, key, program, **extra):
    return pikepdf.Dictionary(Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/" + name), Flags=flags,
                              FontBBox=[-1000, -300, 2000, 1000], ItalicAngle=0, Ascent=900, Descent=-250,
                              CapHeight=700, StemV=80, **{key: program}, **extra)


def symbolic_truetype(path):
    font = subset_of(TEXT)
    best = font.getBestCmap()
    codes = {c: 0x41 + i for i, c in enumerate(sorted(set(TEXT)))}
    table = CmapSubtable.newSubtable(4)
    table.platformID, table.platEncID, table.language = 3, 0, 0
    table.cmap = {0xF000 + code: best[ord(c)] for c, code in codes.items()}
    font["cmap"].tables = [table]
    units = font["head"].unitsPerEm
    first, last = min(codes.values()), max(codes.values())
    by_code = {code: c for c, code in codes.items()}
    widths = [round(font["hmtx"][best[ord(by_code[code])]][0] * 1000 / units) if code in by_code else 0
              for code in range(first, last + 1)]
    pdf = pikepdf.new()
    name = "SYMBOL+DejaVuSans"
    dictionary = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType, BaseFont=pikepdf.Name("/" + name),
        FirstChar=first, LastChar=last, Widths=widths,
        FontDescriptor=descriptor(pdf, name, 4, "FontFile2", pdf.make_stream(saved(font))),
        ToUnicode=pdf.make_stream(to_unicode(sorted((code, c) for c, code in codes.items()), 1)))
    page(pdf, dictionary, bytes(codes[c] for c in TEXT))
    pdf.save(path)


def cid_truetype(path):
    font = subset_of(GREEK)
    best = font.getBestCmap()
    characters = sorted(set(GREEK))
    # CIDs from FIRST_CID on, in the characters' order: the subset numbers
    # its glyphs otherwise, so the map is no identity.
    cids = {c: FIRST_CID + i for i, c in enumerate(characters)}
    mapping = bytearray(2 * (FIRST_CID + len(characters)))
    for c, cid in cids.items():
        mapping[2 * cid:2 * cid + 2] = font.getGlyphID(best[ord(c)]).to_bytes(2, "big")
    units = font["head"].unitsPerEm
    pdf = pikepdf.new()
    name = "CIDTTF+DejaVuSans"
    widths = [round(font["hmtx"][best[ord(c)]][0] * 1000 / units) for c in characters]
    cid_font = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/" + name),
        CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
        FontDescriptor=descriptor(pdf, name, 32, "FontFile2", pdf.make_stream(saved(font))),
        CIDToGIDMap=pdf.make_stream(bytes(mapping)), W=[FIRST_CID, widths], DW=500)
    dictionary = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/" + name),
        Encoding=pikepdf.Name("/Identity-H"), DescendantFonts=[pdf.make_indirect(cid_font)],
        ToUnicode=pdf.make_stream(to_unicode([(cid, c) for c, cid in cids.items()], 2)))
    page(pdf, dictionary, b"".join(cids[c].to_bytes(2, "big") for c in GREEK))
    pdf.save(path)


def type1_differences(path):
    data = open(NIMBUS + ".t1", "rb").read()
    clear = data.index(b"eexec") + len(b"eexec")
    while data[clear:clear + 1] in (b"\r", b"\n"):
        clear += 1
    trailer = data.rindex(b"cleartomark")
    zeros = trailer
    while data[zeros - 1:zeros] in b"0\r\n":
        zeros -= 1
    widths = {}
    for line in open(NIMBUS + ".afm", encoding="latin-1"):
        if line.startswith("C "):
            fields = dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())
            widths[fields["N"]] = int(float(fields["WX"]))
    differences = {65: "B", 66: "A", 128: "Euro", 129: "fi", 130: "Aring"}
    pdf = pikepdf.new()
    program = pdf.make_stream(data, Length1=clear, Length2=zeros - clear,
                              Length3=len(data) - zeros)
    first, last = 32, 130
    glyph = {code: differences.get(code) or agl.UV2AGL.get(code) for code in range(first, last + 1)}
    dictionary = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name("/NimbusSans-Regular"),
        FirstChar=first, LastChar=last, Widths=[widths.get(glyph[c], 0) for c in range(first, last + 1)],
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                    Differences=[65, pikepdf.Name.B, pikepdf.Name.A, 128, pikepdf.Name.Euro,
                                                 pikepdf.Name.fi, pikepdf.Name.Aring]),
        FontDescriptor=descriptor(pdf, "NimbusSans-Regular", 32, "FontFile", program))
    page(pdf, dictionary, b"AB yes \x80\x81\x82")
    pdf.save(path)


def main():
    folder = sys.argv[1]
    symbolic_truetype(os.path.join(folder, "symbolic-truetype.pdf"))
    cid_truetype(os.path.join(folder, "cid-truetype.pdf"))
    type1_differences(os.path.join(folder, "type1-differences.pdf"))


main()

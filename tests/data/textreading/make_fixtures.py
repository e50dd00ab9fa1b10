#!/usr/bin/python3
"""Writes the pages of the text-reading tests into a folder, one small PDF
for each way a font gives its text without a complete ToUnicode map:

    make_fixtures.py FOLDER

Each page shows "Hello World", except the two below. The TrueType programs are
subsets of Liberation Sans made with fontTools, their character maps rewritten
per page.

truetype-c1-*.pdf show the codes 0x80 to 0x9F in a TrueType program without
/Encoding whose glyphs are WinAnsiEncoding's characters there.
cid-cff-zero-tounicode.pdf shows "Open Access" in a bare CFF program (Nimbus
Sans) under a Type 0 font whose ToUnicode maps every code but those of O, A
and the space to <0000>.
"""
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4, cmap_format_6

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402

SOURCE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
NIMBUS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
TEXT = "Hello World"
# The codes 0x80 to 0x9F that WinAnsiEncoding gives a character.
C1_CODES = [code for code in range(0x80, 0xA0) if code not in (0x81, 0x8D, 0x8F, 0x90, 0x9D)]
C1_TEXT = bytes(C1_CODES).decode("cp1252")


def subset_font(source=SOURCE, text=TEXT):
    options = subset.Options()
    options.glyph_names = True
    options.notdef_outline = True
    options.name_IDs = ["*"]
    font = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    return font


def with_cmap(font, subtables, names=False):
    """The program's bytes with the given (platform, encoding, format, map)
    subtables as its only character map, and the glyph names of its post
    table when names is set."""
    table = newTable("cmap")
    table.tableVersion = 0
    table.tables = []
    for platform, encoding, fmt, mapping in subtables:
        sub = cmap_format_4(4) if fmt == 4 else cmap_format_6(6)
        sub.platformID, sub.platEncID, sub.language = platform, encoding, 0
        sub.cmap = mapping
        table.tables.append(sub)
    font["cmap"] = table
    # Without names (post format 3) the text comes from the character map.
    if not names:
        font["post"].formatType = 3.0
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def unicode_map(font, text=TEXT):
    best = font.getBestCmap()
    return {code: best[code] for code in map(ord, text)}


def stream(entries, data):
    return b"<<" + entries + b" /Length %d>>\nstream\n" % len(data) + data + b"\nendstream"


def widths(font, glyph_of_code, first, last):
    hmtx = font["hmtx"]
    scale = 1000 / font["head"].unitsPerEm
    return " ".join(str(round(hmtx[glyph_of_code[c]][0] * scale)) if c in glyph_of_code else "0"
                    for c in range(first, last + 1))


def page(font_object, content, extra=None, resources=""):
    """Objects 1..: catalog, pages, page, content, font, then extra."""
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> %s >> >>" % resources,
        stream(b"", content),
        font_object,
    ]
    return bodies + (extra or [])


def simple_truetype(folder, name, flags, subtables, program, codes=None, shown=b"Hello World", names=False):
    if codes is None:
        glyphs = unicode_map(program)
        codes = {ord(c): glyphs[ord(c)] for c in TEXT}
    first, last = min(codes), max(codes)
    font = ("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Fixture /FirstChar %d /LastChar %d"
            " /Widths [%s] /FontDescriptor 6 0 R >>" % (first, last, widths(program, codes, first, last)))
    descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+Fixture /Flags %d /FontBBox [0 -210 1000 900]"
                  " /ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>"
                  % flags)
    data = with_cmap(program, subtables, names)
    escaped = b"".join(b"\\%03o" % byte for byte in shown)
    bodies = page(font, b"BT /F1 24 Tf 20 100 Td (" + escaped + b") Tj ET",
                  [descriptor, stream(b"/Length1 %d" % len(data), data)])
    write_pdf(os.path.join(folder, name), bodies)


def truetype_c1_pages(folder):
    """The codes 0x80 to 0x9F without /Encoding, the glyphs those of
    WinAnsiEncoding's characters there: a (3,1) map of the characters, a
    (3,0) map of the codes over 0xF000 (with the post table's names or
    without), or a (1,0) map of the codes."""
    for name, flags, table, names in (("truetype-c1-unicode-nonsymbolic.pdf", 32, "unicode", False),
                                      ("truetype-c1-unicode-symbolic.pdf", 4, "unicode", False),
                                      ("truetype-c1-symbol-symbolic.pdf", 4, "symbol", False),
                                      ("truetype-c1-symbol-symbolic-names.pdf", 4, "symbol", True),
                                      ("truetype-c1-symbol-nonsymbolic.pdf", 32, "symbol", False),
                                      ("truetype-c1-symbol-noflags.pdf", 0, "symbol", False),
                                      ("truetype-c1-mac-nonsymbolic.pdf", 32, "mac", False)):
        program = subset_font(text=C1_TEXT)
        by_unicode = unicode_map(program, C1_TEXT)
        codes = {code: by_unicode[ord(c)] for code, c in zip(C1_CODES, C1_TEXT)}
        subtables = {"unicode": [(3, 1, 4, by_unicode)],
                     "symbol": [(3, 0, 4, {0xF000 + code: glyph for code, glyph in codes.items()})],
                     "mac": [(1, 0, 6, codes)]}[table]
        simple_truetype(folder, name, flags, subtables, program, codes, bytes(C1_CODES), names)


def truetype_pages(folder):
    program = subset_font()
    by_unicode = unicode_map(program)
    symbol_area = {0xF000 + code: glyph for code, glyph in by_unicode.items()}
    # Macintosh codes of ASCII letters are the letters.
    simple_truetype(folder, "truetype-unicode-cmap.pdf", 32, [(3, 1, 4, by_unicode)], program)
    simple_truetype(folder, "truetype-symbol-cmap.pdf", 4, [(3, 0, 4, symbol_area)], subset_font())
    simple_truetype(folder, "truetype-mac-cmap.pdf", 4, [(1, 0, 6, by_unicode)], subset_font())


def type3_page(folder, name, prefix):
    codes = sorted(set(map(ord, TEXT)))
    differences = " ".join("%d /%s%d" % (code, prefix, code) for code in codes)
    procs = " ".join("/%s%d 7 0 R" % (prefix, code) for code in codes)
    font = ("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0]"
            " /CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [%s] >>"
            " /FirstChar 32 /LastChar 114 /Widths [%s] >>"
            % (differences, " ".join("600" for _ in range(32, 115))))
    bodies = page(font, b"BT /F1 24 Tf 20 100 Td (Hello World) Tj ET",
                  ["<< %s >>" % procs, stream(b"", b"600 0 0 0 500 700 d1 0 0 500 700 re f")])
    write_pdf(os.path.join(folder, name), bodies)


def cid_truetype_page(folder):
    program = subset_font()
    data = with_cmap(program, [(3, 1, 4, unicode_map(program))], names=True)
    font = TTFont(io.BytesIO(data))
    order = font.getGlyphOrder()
    best = font.getBestCmap()
    gids = [order.index(best[ord(c)]) for c in TEXT]
    shown = b"".join(b"%02X%02X" % (g >> 8, g & 0xFF) for g in gids)
    descendant = ("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Fixture"
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                  " /FontDescriptor 7 0 R /DW 600 /CIDToGIDMap /Identity >>")
    descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+Fixture /Flags 4 /FontBBox [0 -210 1000 900]"
                  " /ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700 /StemV 80 /FontFile2 8 0 R >>")
    bodies = page("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Fixture /Encoding /Identity-H"
                  " /DescendantFonts [6 0 R] >>",
                  b"BT /F1 24 Tf 20 100 Td <" + shown + b"> Tj ET",
                  [descendant, descriptor, stream(b"/Length1 %d" % len(data), data)])
    write_pdf(os.path.join(folder, "cid-truetype-without-tounicode.pdf"), bodies)


def cid_cff_zero_tounicode_page(folder):
    """The shape of a producer that maps codes it has no text for to
    <0000>: Identity-H over a bare CFF program, CID = glyph index."""
    text = "Open Access"
    program = subset_font(NIMBUS, text)
    data = program.getTableData("CFF ")
    order = program.getGlyphOrder()
    best = program.getBestCmap()
    gids = [order.index(best[ord(c)]) for c in text]
    entries = b"".join(b"<%04X> <%04X>\n" % (g, ord(c) if c in "OA " else 0)
                       for g, c in sorted(set(zip(gids, text))))
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Zeros def /CMapType 2 def\n"
            b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
            b"%d beginbfchar\n" % len(set(gids)) + entries + b"endbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    scale = 1000 / program["head"].unitsPerEm
    w = " ".join("%d [%d]" % (g, round(program["hmtx"][order[g]][0] * scale)) for g in sorted(set(gids)))
    descendant = ("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /ABCDEF+NimbusSans-Regular"
                  " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                  " /FontDescriptor 7 0 R /DW 600 /W [%s] >>" % w)
    descriptor = ("<< /Type /FontDescriptor /FontName /ABCDEF+NimbusSans-Regular /Flags 4"
                  " /FontBBox [0 -210 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -210 /CapHeight 700"
                  " /StemV 80 /FontFile3 8 0 R >>")
    shown = b"".join(b"%04X" % g for g in gids)
    bodies = page("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+NimbusSans-Regular /Encoding /Identity-H"
                  " /DescendantFonts [6 0 R] /ToUnicode 9 0 R >>",
                  b"BT /F1 24 Tf 20 100 Td <" + shown + b"> Tj ET",
                  [descendant, descriptor, stream(b"/Subtype /CIDFontType0C", data), stream(b"", cmap)])
    write_pdf(os.path.join(folder, "cid-cff-zero-tounicode.pdf"), bodies)


def partial_tounicode_page(folder):
    # The map gives "H" and "W" only; the encoding has the rest.
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Partial def /CMapType 2 def\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"2 beginbfchar <48> <0048> <57> <0057> endbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    font = ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
            " /ToUnicode 6 0 R >>")
    bodies = page(font, b"BT /F1 24 Tf 20 100 Td (Hello World) Tj ET", [stream(b"", cmap)])
    write_pdf(os.path.join(folder, "partial-tounicode.pdf"), bodies)


def transformed_form_page(folder):
    # A form scaled by 2 and turned by 90 degrees, placed at (300, 20).
    form = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Matrix [0 2 -2 0 300 20]"
                  b" /Resources << /Font << /F1 5 0 R >> >>",
                  b"BT /F1 12 Tf 10 10 Td (Hello World) Tj ET")
    bodies = page("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  b"q /X1 Do Q", [form], "/XObject << /X1 6 0 R >>")
    bodies[2] = bodies[2].replace("/MediaBox [0 0 400 200]", "/MediaBox [0 0 400 500]")
    write_pdf(os.path.join(folder, "transformed-form.pdf"), bodies)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    truetype_pages(folder)
    truetype_c1_pages(folder)
    type3_page(folder, "type3-a-names.pdf", "a")
    type3_page(folder, "type3-g-names.pdf", "g")
    cid_truetype_page(folder)
    cid_cff_zero_tounicode_page(folder)
    partial_tounicode_page(folder)
    transformed_form_page(folder)


if __name__ == "__main__":
    main()

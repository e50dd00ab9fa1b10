#!/usr/bin/python3
"""Writes PDFs whose font file holds a small program followed by 2 GiB or
more of zero bytes, Flate-encoded twice (a few KB inflate to gigabytes):

    bomb.pdf          the TrueType program as it is, also written alone as
                      bomb.ttf for FreeType;
    beyond-limit.pdf  the program with its name table moved, as its table
                      directory tells, 1 GiB into the zeros;
    table-span.pdf    the program whose directory records its name table as
                      2.125 GiB long, over 2.25 GiB of zeros;
    type1-no-trailer.pdf
                      a Type 1 program (tests/data/pfb/make_hostile.py) in
                      PFA form with a binary encrypted part and no trailer,
                      over 2.25 GiB of zeros;
    cid-truetype.pdf  the table-span program as the FontFile2 of a CID
                      TrueType font (Identity-H, no ToUnicode), the page
                      showing CIDs 1 to 3;
    plain.pdf         the same page as bomb.pdf with the program alone,
                      Flate-encoded once.

Usage: make_font_bomb.py OUTDIR   (needs python3-fonttools)

The page shows the codes A, B and C of a symbolic simple TrueType font
without ToUnicode map, whose program maps them through a (3,0) subtable. The
inner Flate data are written as one deflate piece per 16 MiB of zeros, each
ended by a full flush: a full flush forgets the window, so every piece is the
same bytes and the 2 GiB are compressed once per piece size, not byte by
byte."""
import io
import os
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

DATA = __file__.rsplit("/", 2)[0]
sys.path.insert(0, DATA)
sys.path.insert(0, DATA + "/pfb")
from make_hostile import NOTDEF, encrypt, program as type1_parts  # noqa: E402
from pdfwriter import write_pdf  # noqa: E402

ZERO_PIECE = 16 << 20
ZERO_PIECES = 128  # 2 GiB
LONG_ZERO_PIECES = 144  # 2.25 GiB
SPAN_LENGTH = 0x88000000  # 2.125 GiB
GLYPHS = [".notdef", "A", "B", "C"]
ADVANCES = {".notdef": 500, "A": 600, "B": 700, "C": 800}


def glyph(advance, top):
    pen = TTGlyphPen(None)
    if top:
        pen.moveTo((50, 0))
        pen.lineTo((advance - 50, 0))
        pen.lineTo((advance // 2, top))
        pen.closePath()
    return pen.glyph()


def truetype_program():
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(GLYPHS)
    builder.setupCharacterMap({0xF041: "A", 0xF042: "B", 0xF043: "C"}, allowFallback=True)
    builder.setupGlyf({name: glyph(ADVANCES[name], 0 if name == ".notdef" else 300 + 100 * i)
                       for i, name in enumerate(GLYPHS)})
    builder.setupHorizontalMetrics({name: (ADVANCES[name], 50) for name in GLYPHS})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Bomb", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    # The Windows symbol subtable alone, as symbolic fonts carry it.
    builder.font["cmap"].tables = [t for t in builder.font["cmap"].tables if t.platformID == 3]
    for table in builder.font["cmap"].tables:
        table.platEncID = 0
    out = io.BytesIO()
    builder.save(out)
    return out.getvalue()


def program_then_zeros(program, pieces=ZERO_PIECES):
    """zlib data of the program followed by pieces of 16 MiB of zeros."""
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    head = raw.compress(program) + raw.flush(zlib.Z_FULL_FLUSH)
    zeros = bytes(ZERO_PIECE)
    piece = raw.compress(zeros) + raw.flush(zlib.Z_FULL_FLUSH)
    assert raw.compress(zeros) + raw.flush(zlib.Z_FULL_FLUSH) == piece
    tail = raw.flush()
    checksum = zlib.adler32(program)
    for _ in range(pieces):
        checksum = zlib.adler32(zeros, checksum)
    return b"\x78\xda" + head + piece * pieces + tail + struct.pack(">I", checksum)


def with_name_record(program, offset=None, length=None):
    """The program whose directory records its name table at offset and of
    length, where given."""
    count = struct.unpack(">H", program[4:6])[0]
    for record in range(12, 12 + 16 * count, 16):
        if program[record:record + 4] == b"name":
            old_offset, old_length = struct.unpack(">II", program[record + 8:record + 16])
            fields = struct.pack(">II", old_offset if offset is None else offset,
                                 old_length if length is None else length)
            return program[:record + 8] + fields + program[record + 16:]
    raise ValueError("no name table")


def type1_program():
    """Clear text and binary encrypted part of a Type 1 font of the glyphs
    A, B and C, without the trailer of zeros and cleartomark."""
    glyphs = [NOTDEF] + [(name, "0 %d hsbw 50 0 rmoveto 400 0 rlineto endchar" % ADVANCES[name])
                         for name in GLYPHS[1:]]
    clear, text = type1_parts(glyphs)
    return clear, encrypt(text, 55665, 4)


def stream(data, entries=""):
    return b"<< /Length %d %s >>\nstream\n" % (len(data), entries.encode()) + data + b"\nendstream"


def write_page(path, font, descriptor_entries, font_file, file_entries, text=b"(ABC)"):
    """A page showing text in font (its dictionaries: the font, object 5,
    then those from object 8 on), whose descriptor (object 6) has the
    descriptor entries, and font_file as object 7 with the file entries."""
    content = b"BT /F1 24 Tf 10 10 Td " + text + b" Tj ET"
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        font[0],
        "<< /Type /FontDescriptor /FontName /Bomb /Flags 4 /FontBBox [0 0 800 600] /ItalicAngle 0"
        " /Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 %s >>" % descriptor_entries,
        stream(font_file, file_entries),
    ] + font[1:])


def simple_font(subtype):
    widths = " ".join(str(ADVANCES[name]) for name in GLYPHS[1:])
    return ["<< /Type /Font /Subtype /%s /BaseFont /Bomb /FirstChar 65 /LastChar 67"
            " /Widths [%s] /FontDescriptor 6 0 R >>" % (subtype, widths)]


CID_TRUETYPE = [
    "<< /Type /Font /Subtype /Type0 /BaseFont /Bomb /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Bomb /CIDToGIDMap /Identity"
    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R"
    " /W [1 [600 700 800]] >>",
]


def bombed(program, pieces=ZERO_PIECES):
    return zlib.compress(program_then_zeros(program, pieces), 9)


TWICE = "/Filter [/FlateDecode /FlateDecode]"


def write_bomb(path, program):
    write_page(path, simple_font("TrueType"), "/FontFile2 7 0 R", bombed(program), TWICE)


def write_type1(path):
    clear, encrypted = type1_program()
    lengths = "/Length1 %d /Length2 %d /Length3 0" % (len(clear), len(encrypted) + LONG_ZERO_PIECES * ZERO_PIECE)
    font_file = bombed(clear + encrypted, LONG_ZERO_PIECES)
    write_page(path, simple_font("Type1"), "/FontFile 7 0 R", font_file, TWICE + " " + lengths)


def main():
    out = sys.argv[1]
    program = truetype_program()
    with open(os.path.join(out, "bomb.ttf"), "wb") as file:
        file.write(program)
    write_bomb(os.path.join(out, "bomb.pdf"), program)
    write_bomb(os.path.join(out, "beyond-limit.pdf"), with_name_record(program, offset=1 << 30))
    spanning = bombed(with_name_record(program, length=SPAN_LENGTH), LONG_ZERO_PIECES)
    write_page(os.path.join(out, "table-span.pdf"), simple_font("TrueType"), "/FontFile2 7 0 R", spanning, TWICE)
    write_type1(os.path.join(out, "type1-no-trailer.pdf"))
    write_page(os.path.join(out, "cid-truetype.pdf"), CID_TRUETYPE, "/FontFile2 7 0 R", spanning, TWICE,
               b"<000100020003>")
    write_page(os.path.join(out, "plain.pdf"), simple_font("TrueType"), "/FontFile2 7 0 R",
               zlib.compress(program, 9), "/Filter /FlateDecode")


if __name__ == "__main__":
    main()

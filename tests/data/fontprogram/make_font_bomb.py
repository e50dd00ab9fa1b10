#!/usr/bin/python3
"""Writes PDFs whose FontFile2 holds a small TrueType program followed by
2 GiB of zero bytes, Flate-encoded twice (a few KB inflate to 2 GiB):

    bomb.pdf          the program as it is, also written alone as bomb.ttf
                      for FreeType;
    beyond-limit.pdf  the program with its name table moved, as its table
                      directory tells, 1 GiB into the zeros;
    plain.pdf         the same page with the program alone, Flate-encoded
                      once.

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

sys.path.insert(0, __file__.rsplit("/", 2)[0])
from pdfwriter import write_pdf  # noqa: E402

ZERO_PIECE = 16 << 20
ZERO_PIECES = 128  # 2 GiB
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


def program_then_zeros(program):
    """zlib data of the program followed by 2 GiB of zeros."""
    raw = zlib.compressobj(9, zlib.DEFLATED, -15)
    head = raw.compress(program) + raw.flush(zlib.Z_FULL_FLUSH)
    zeros = bytes(ZERO_PIECE)
    piece = raw.compress(zeros) + raw.flush(zlib.Z_FULL_FLUSH)
    assert raw.compress(zeros) + raw.flush(zlib.Z_FULL_FLUSH) == piece
    tail = raw.flush()
    checksum = zlib.adler32(program)
    for _ in range(ZERO_PIECES):
        checksum = zlib.adler32(zeros, checksum)
    return b"\x78\xda" + head + piece * ZERO_PIECES + tail + struct.pack(">I", checksum)


def moved_name_table(program):
    """The program whose directory records its name table at 1 GiB."""
    count = struct.unpack(">H", program[4:6])[0]
    for record in range(12, 12 + 16 * count, 16):
        if program[record:record + 4] == b"name":
            return program[:record + 8] + struct.pack(">I", 1 << 30) + program[record + 12:]
    raise ValueError("no name table")


def stream(data, entries=""):
    return b"<< /Length %d %s >>\nstream\n" % (len(data), entries.encode()) + data + b"\nendstream"


def write_page(path, font_file, filters):
    content = b"BT /F1 24 Tf 10 10 Td (ABC) Tj ET"
    widths = " ".join(str(ADVANCES[name]) for name in GLYPHS[1:])
    write_pdf(path, [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        stream(content),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Bomb /FirstChar 65 /LastChar 67"
        " /Widths [%s] /FontDescriptor 6 0 R >>" % widths,
        "<< /Type /FontDescriptor /FontName /Bomb /Flags 4 /FontBBox [0 0 800 600] /ItalicAngle 0"
        " /Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 /FontFile2 7 0 R >>",
        stream(font_file, "/Filter [%s]" % filters),
    ])


def write_bomb(path, program):
    write_page(path, zlib.compress(program_then_zeros(program), 9), "/FlateDecode /FlateDecode")


def main():
    out = sys.argv[1]
    program = truetype_program()
    with open(os.path.join(out, "bomb.ttf"), "wb") as file:
        file.write(program)
    write_bomb(os.path.join(out, "bomb.pdf"), program)
    write_bomb(os.path.join(out, "beyond-limit.pdf"), moved_name_table(program))
    write_page(os.path.join(out, "plain.pdf"), zlib.compress(program, 9), "/FlateDecode")


if __name__ == "__main__":
    main()

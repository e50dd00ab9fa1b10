#!/usr/bin/python3
"""Makes traits.pdf: one page showing text in small font programs that each
carry a trait FreeType and fontTools read and a careless reader refuses, for
the font-program tests. Needs python3-fonttools, python3-pikepdf, t1utils
(t1disasm, t1asm) and the committed latex.pdf and gs-latex.pdf, whose CMMI6
subsets the Type 1 and CFF programs are made from. The programs also go to
traits/ as files of their own.

TrueType (FontBuilder):
  use-my-metrics.ttf   composite glyphs whose components lend their metrics
                       (USE_MY_METRICS), one nested, hmtx telling otherwise
  format12.ttf         a (3,1) format 4 map of the BMP beside a (3,10)
                       format 12 map reaching U+1D400 and U+20000
  format13.ttf         a (0,6) format 13 map giving a range one glyph
CFF (from the CMMI6 subset of gs-latex.pdf):
  header12.cff         a header of 12 bytes
  short-dict.cff       Top DICT operators without their operands
  byte25.cff           the reserved DICT byte 25 among the Top DICT entries
  missing-subr.cff     a glyph calling a subroutine the font lacks
Type 1 (from the CMMI6 subset of latex.pdf, through t1disasm and t1asm):
  matrix.pfb           the font dictionary calls the operator matrix
  missing-subr.pfb     a glyph calling a subroutine the font lacks
  short-trailer.pfb    the last (text) segment cut short

In the page, use-my-metrics.ttf is a Flate-compressed FontFile2, format12.ttf
a Flate-compressed FontFile3 of subtype OpenType (TrueType data), the CFF
programs FontFile3 Type1C streams and the Type 1 programs FontFile streams
holding the PFB bytes as they are."""
import io
import os
import subprocess
import tempfile

import pikepdf
from fontTools.cffLib import CFFFontSet, TopDictCompiler
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables import _g_l_y_f
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "traits")
USE_MY_METRICS = 0x0200
# What compiling a bare CFF asks of its font: keep the boxes as they are.
OT_FONT = TTFont(recalcBBoxes=False)
# 2023-11-14 in seconds since 1904, the epoch of the head table.
FIXED_TIME = 3782892800


def box(width, height):
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0))
    pen.lineTo((50, height))
    pen.lineTo((width - 50, height))
    pen.lineTo((width - 50, 0))
    pen.closePath()
    return pen.glyph()


def composite(parts):
    """A composite glyph of (glyph name, dx, flags) parts."""
    glyph = _g_l_y_f.Glyph()
    glyph.numberOfContours = -1
    glyph.components = []
    for name, dx, flags in parts:
        component = _g_l_y_f.GlyphComponent()
        component.glyphName, component.x, component.y = name, dx, 0
        component.flags = flags | 0x0002  # ARGS_ARE_XY_VALUES
        glyph.components.append(component)
    return glyph


def truetype(glyphs, metrics, subtables, name):
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(list(glyphs))
    builder.setupCharacterMap({})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": name, "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.font["cmap"].tables = subtables
    # Fixed dates: the same script gives the same fonts.
    builder.updateHead(created=FIXED_TIME, modified=FIXED_TIME)
    builder.font.recalcTimestamp = False
    out = io.BytesIO()
    builder.font.save(out)
    return out.getvalue()


def subtable(form, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(form)
    table.platformID, table.platEncID, table.language = platform, encoding, 0
    table.cmap = mapping
    return table


def use_my_metrics():
    glyphs = {".notdef": box(500, 700), "A": box(600, 700), "acute": box(300, 200),
              # lends A's metrics: advance 600, not hmtx's 900
              "Aacute": composite([("acute", 150, 0), ("A", 0, USE_MY_METRICS)]),
              # nested: Aacute lends, and A lends to it
              "Aacute.ss": composite([("Aacute", 0, USE_MY_METRICS)]),
              # no component lends: hmtx's 700
              "Adouble": composite([("A", 0, 0), ("A", 300, 0)])}
    metrics = {".notdef": (500, 50), "A": (600, 50), "acute": (300, 50), "Aacute": (900, 50),
               "Aacute.ss": (950, 50), "Adouble": (700, 50)}
    mapping = {0x41: "A", 0xB4: "acute", 0xC1: "Aacute", 0x42: "Aacute.ss", 0x43: "Adouble"}
    return truetype(glyphs, metrics, [subtable(4, 3, 1, mapping)], "UseMyMetrics")


def format12():
    names = [".notdef", "A", "mathA", "extB"]
    glyphs = {n: box(400 + 100 * i, 700) for i, n in enumerate(names)}
    metrics = {n: (400 + 100 * i, 50) for i, n in enumerate(names)}
    bmp = {0x41: "A"}
    full = {0x41: "A", 0x1D400: "mathA", 0x20000: "extB"}
    return truetype(glyphs, metrics, [subtable(4, 3, 1, bmp), subtable(12, 3, 10, full)], "FormatTwelve")


def format13():
    names = [".notdef", "A", "lastresort"]
    glyphs = {n: box(500, 700) for n in names}
    metrics = {n: (500, 50) for n in names}
    table = subtable(13, 0, 6, {c: "lastresort" for c in range(0x10000, 0x10100)})
    table.cmap[0x41] = "A"
    return truetype(glyphs, metrics, [subtable(4, 3, 1, {0x41: "A"}), table], "FormatThirteen")


def embedded(pdf_name, key, font_name):
    pdf = pikepdf.open(os.path.join(HERE, pdf_name))
    for obj in pdf.objects:
        if isinstance(obj, pikepdf.Dictionary) and key in obj and font_name in str(obj.get("/FontName")):
            return obj[key]
    raise SystemExit(f"no {font_name} in {pdf_name}")


def cff_with(top_prefix=b"", header_size=4, glyph_program=None):
    """The CMMI6 CFF recompiled, with bytes before its Top DICT's entries,
    a longer header, or glyph b's program replaced."""
    data = embedded("gs-latex.pdf", "/FontFile3", "CMMI6").read_bytes()
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    if glyph_program is not None:
        charstring = cff[cff.fontNames[0]].CharStrings["b"]
        charstring.decompile()
        charstring.program = glyph_program
    compile_top = TopDictCompiler.compile
    TopDictCompiler.compile = lambda self, reason: top_prefix + compile_top(self, reason)
    try:
        out = io.BytesIO()
        cff.compile(out, OT_FONT)
    finally:
        TopDictCompiler.compile = compile_top
    data = out.getvalue()
    if header_size == 4:
        return data
    # Every offset of the font counts from its start: moving all that follows
    # the header on moves them too, so the font is compiled once more behind
    # the padding, its offsets recomputed by the writer.
    from fontTools import cffLib
    add = cffLib.CFFWriter.add
    calls = []

    def padded_add(self, item):
        add(self, item)
        calls.append(item)
        if len(calls) == 2:  # the header and its offSize byte
            add(self, b"\0" * (header_size - 4))
    cffLib.CFFWriter.add = padded_add
    try:
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(data), None)
        out = io.BytesIO()
        cff.compile(out, OT_FONT)
    finally:
        cffLib.CFFWriter.add = add
    data = bytearray(out.getvalue())
    data[2] = header_size
    return bytes(data)


def type1_source():
    stream = embedded("latex.pdf", "/FontFile", "CMMI6")
    data = stream.read_bytes()
    l1, l2 = int(stream.Length1), int(stream.Length2)
    with tempfile.TemporaryDirectory() as work:
        pfb = os.path.join(work, "f.pfb")
        with open(pfb, "wb") as f:
            f.write(segment(1, data[:l1]) + segment(2, data[l1:l1 + l2]) +
                    segment(1, b"0" * 512 + b"cleartomark\n") + b"\x80\x03")
        return subprocess.run(["t1disasm", pfb], check=True, capture_output=True, text=True).stdout


def segment(kind, data):
    return bytes([0x80, kind]) + len(data).to_bytes(4, "little") + data


def t1asm(text):
    with tempfile.TemporaryDirectory() as work:
        source, pfb = os.path.join(work, "f.txt"), os.path.join(work, "f.pfb")
        with open(source, "w") as f:
            f.write(text)
        subprocess.run(["t1asm", "-b", source, pfb], check=True)
        with open(pfb, "rb") as f:
            return f.read()


def type1_programs():
    text = type1_source()
    matrix = text.replace("/PaintType 0 def\n", "/PaintType 0 def\n/ScaleMatrix matrix def\n")
    missing = text.replace("/CharStrings 2 dict dup begin\n",
                           "/CharStrings 3 dict dup begin\n/c {\n\t0 400 hsbw\n\t9 callsubr\n\tendchar\n\t} ND\n")
    whole = t1asm(text)
    # The last segment's header stays, 100 of its 532 bytes follow, and the
    # end marker is gone.
    last = whole.rindex(b"\x80\x01")
    short = whole[:last + 6 + 100]
    return {"matrix.pfb": t1asm(matrix), "missing-subr.pfb": t1asm(missing), "short-trailer.pfb": short}


def main():
    os.makedirs(OUT, exist_ok=True)
    programs = {
        "use-my-metrics.ttf": use_my_metrics(),
        "format12.ttf": format12(),
        "format13.ttf": format13(),
        "header12.cff": cff_with(header_size=12),
        # 11 StdVW and 12 16 lenIV belong to no Top DICT, here without operands
        "short-dict.cff": cff_with(top_prefix=b"\x0b\x0c\x10"),
        # the operand 0, then the reserved byte
        "byte25.cff": cff_with(top_prefix=b"\x8b\x19"),
        "missing-subr.cff": cff_with(glyph_program=[300, 20, "callsubr", "endchar"]),
    }
    programs.update(type1_programs())
    for name, data in programs.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    write_pdf(programs)


def font_file(pdf, name, data):
    if name.endswith(".pfb"):
        return "/FontFile", pikepdf.Stream(pdf, data)
    if name.endswith(".cff"):
        stream = pikepdf.Stream(pdf, data)
        stream.Subtype = pikepdf.Name.Type1C
        return "/FontFile3", stream
    stream = pikepdf.Stream(pdf, data)
    if name == "format12.ttf":
        stream.Subtype = pikepdf.Name.OpenType
        return "/FontFile3", stream
    return "/FontFile2", stream


def write_pdf(programs):
    pdf = pikepdf.new()
    fonts = pikepdf.Dictionary()
    content = b"BT 12 TL 36 800 Td\n"
    for i, (name, data) in enumerate(programs.items()):
        key, stream = font_file(pdf, name, data)
        subtype = "/TrueType" if name.endswith(".ttf") else "/Type1"
        descriptor = pikepdf.Dictionary(Type=pikepdf.Name.FontDescriptor,
                                        FontName=pikepdf.Name("/Trait" + str(i)), Flags=32,
                                        FontBBox=[0, -250, 1000, 750], ItalicAngle=0, Ascent=750,
                                        Descent=-250, CapHeight=700, StemV=80)
        descriptor[key] = pdf.make_indirect(stream)
        fonts["/F%d" % i] = pdf.make_indirect(pikepdf.Dictionary(
            Type=pikepdf.Name.Font, Subtype=pikepdf.Name(subtype), BaseFont=pikepdf.Name("/Trait" + str(i)),
            FontDescriptor=pdf.make_indirect(descriptor)))
        content += b"/F%d 10 Tf (AB) Tj T*\n" % i
    content += b"ET\n"
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 595, 842],
                                           Resources=pikepdf.Dictionary(Font=fonts),
                                           Contents=pdf.make_stream(content)))
    pdf.pages.append(page)
    # Flate-compresses every stream, the font programs too.
    pdf.save(os.path.join(HERE, "traits.pdf"), compress_streams=True, static_id=True,
             object_stream_mode=pikepdf.ObjectStreamMode.disable)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes fonts.pdf, one page whose Font resources hold the kinds of fonts the
font adapters read, for the adapter tests beside pdffonts, pikepdf and
fontTools:

  D0-D4    Helvetica with Differences over no base, WinAnsiEncoding,
           MacRomanEncoding, MacExpertEncoding and StandardEncoding;
  S*       the standard 14 fonts and synonyms without descriptor, and Verdana;
  T1       a Type 1 program (D050000L of fonts-urw-base35) as FontFile;
  TT       a TrueType program (DejaVu Sans of fonts-dejavu-core, cut to
           ASCII) as FontFile2, with a ToUnicode map built on another;
  C1       a bare CFF program (Nimbus Sans of fonts-urw-base35, cut to
           ASCII) as FontFile3 Type1C;
  O1, O2   the same CFF font and the cut DejaVu Sans as FontFile3 OpenType;
  K0, K1   Type 0 fonts over a CID-keyed CFF (Noto Sans CJK of
           fonts-noto-cjk, cut to a few glyphs) as CIDFontType0C and as
           OpenType, with overlapping W and W2 ranges, DW and DW2;
  K2       a Type 0 font over the cut DejaVu Sans as CIDFontType2 with a
           CIDToGIDMap stream and an embedded CMap built on another, which
           is built on UniJIS-UCS2-H;
  P*       Type 0 fonts without program over a predefined CMap of every
           character collection.

Usage: make_fonts.py OUT.pdf
Needs python3-pikepdf, python3-fonttools, fonts-urw-base35, fonts-dejavu-core
and fonts-noto-cjk. The file is the same at every run."""
import io
import re
import sys

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTFont
from pikepdf import Array, Dictionary, Name, String

URW = "/usr/share/fonts/type1/urw-base35/D050000L.t1"
NIMBUS = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"

pdf = pikepdf.new()
fonts = Dictionary()


def stream(data, **entries):
    result = pikepdf.Stream(pdf, data)
    for key, value in entries.items():
        result[Name("/" + key)] = value
    return pdf.make_indirect(result)


def cut(path, text, number=-1):
    """The font at path with the glyphs of text only, as bytes."""
    font = TTFont(path, fontNumber=max(number, 0), recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.recalc_timestamp = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
    subsetter.subset(font)
    out = io.BytesIO()
    font.save(out)
    return out.getvalue(), TTFont(io.BytesIO(out.getvalue()))


def descriptor(name, flags, **entries):
    d = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + name), Flags=flags,
                   FontBBox=Array([-100, -250, 1100, 950]), ItalicAngle=0, Ascent=900,
                   Descent=-250, CapHeight=700, StemV=80)
    for key, value in entries.items():
        d[Name("/" + key)] = value
    return pdf.make_indirect(d)


def add(key, font):
    fonts[Name("/" + key)] = pdf.make_indirect(font)


def ascii_widths(font):
    scale = 1000.0 / font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    return Array([round(hmtx[cmap[c]][0] * scale) if c in cmap else 0 for c in range(32, 127)])


# Differences over each base.
for index, base in enumerate([None, "WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding",
                              "StandardEncoding"]):
    encoding = Dictionary(Type=Name.Encoding,
                          Differences=Array([32, Name.space, Name.exclam, 128, Name.Alpha, Name.Beta,
                                             200, Name.Euro]))
    if base:
        encoding.BaseEncoding = Name("/" + base)
    add(f"D{index}", Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                Encoding=encoding))

# The standard 14, synonyms and a name of neither, without descriptor.
STANDARD = ["Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
            "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
            "Times-BoldItalic", "Times-Italic", "Times-Roman", "ZapfDingbats"]
SYNONYMS = ["Arial", "Arial,Bold", "Arial,BoldItalic", "CourierNew", "CourierNewPS-BoldMT",
            "TimesNewRoman,Italic", "TimesNewRomanPS-BoldItalicMT", "Verdana"]
for index, name in enumerate(STANDARD + SYNONYMS):
    subtype = Name.Type1 if name in STANDARD else Name.TrueType
    add(f"S{index}", Dictionary(Type=Name.Font, Subtype=subtype, BaseFont=Name("/" + name)))

# A Type 1 program: the clear part, the eexec part (binary in the file), the
# zeros and cleartomark.
program = open(URW, "rb").read()
clear_end = program.index(b"eexec") + len(b"eexec")
while program[clear_end:clear_end + 1] in (b"\r", b"\n"):
    clear_end += 1
trailer = program.rindex(b"cleartomark")
while program[trailer - 1:trailer] in (b"0", b"\r", b"\n"):
    trailer -= 1
binary = program[clear_end:trailer]
zeros = program[trailer:]
add("T1", Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.D050000L, FirstChar=32,
                     LastChar=34, Widths=Array([278, 974, 961]),
                     FontDescriptor=descriptor("D050000L", 4, FontFamily=String("Dingbats"),
                                               FontFile=stream(program, Length1=clear_end,
                                                               Length2=len(binary),
                                                               Length3=len(zeros)))))

ASCII = "".join(chr(c) for c in range(32, 127))
dejavu, dejavu_font = cut(DEJAVU, ASCII)
nimbus, nimbus_font = cut(NIMBUS, ASCII)
cff = nimbus_font.getTableData("CFF ")

base_map = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                  b"/CMapName /Base-UCS def /CMapType 2 def\n"
                  b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                  b"1 beginbfrange <30> <39> <0660> endbfrange\n"
                  b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
to_unicode = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    b"/CMapName /Top-UCS def /CMapType 2 def\n"
                    b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                    b"1 beginbfrange <41> <5A> <0061> endbfrange\n"
                    b"endcmap CMapName currentdict /CMap defineresource pop end end\n", UseCMap=base_map)
add("TT", Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/ABCDEF+DejaVuSans"),
                     FirstChar=32, LastChar=126, Widths=ascii_widths(dejavu_font),
                     Encoding=Name.WinAnsiEncoding, ToUnicode=to_unicode,
                     FontDescriptor=descriptor("ABCDEF+DejaVuSans", 32, FontStretch=Name.Normal,
                                               FontWeight=400, FontFile2=stream(dejavu))))
add("C1", Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/BCDEFG+NimbusSans-Regular"),
                     FirstChar=32, LastChar=126, Widths=ascii_widths(nimbus_font),
                     FontDescriptor=descriptor("BCDEFG+NimbusSans-Regular", 32, Leading=120,
                                               XHeight=523, StemH=70, AvgWidth=500, MaxWidth=1200,
                                               FontFile3=stream(cff, Subtype=Name.Type1C))))
add("O1", Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/CDEFGH+NimbusSans-Regular"),
                     FirstChar=32, LastChar=126, Widths=ascii_widths(nimbus_font),
                     FontDescriptor=descriptor("CDEFGH+NimbusSans-Regular", 32,
                                               FontFile3=stream(nimbus, Subtype=Name.OpenType))))
add("O2", Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/DEFGHI+DejaVuSans"),
                     FirstChar=32, LastChar=126, Widths=ascii_widths(dejavu_font),
                     Encoding=Name.WinAnsiEncoding,
                     FontDescriptor=descriptor("DEFGHI+DejaVuSans", 32,
                                               FontFile3=stream(dejavu, Subtype=Name.OpenType))))

# CID-keyed programs and the metrics of their CIDs, ranges overlapping.
noto, noto_font = cut(NOTO, "\u65e5\u672c\u8a9e\u304b\u306a\u6f22\u5b57", 0)
noto_cff = noto_font.getTableData("CFF ")
identity = Dictionary(Registry=String("Adobe"), Ordering=String("Identity"), Supplement=0)
W = Array([1, 5, 500, 1, Array([600, 610, 620]), 3, 4, 700, 2, Array([800])])
W2 = Array([1, 4, -900, 250, 880, 2, Array([-800, 300, 870]), 3, 3, -700, 200, 860])
for key, program in (("K0", stream(noto_cff, Subtype=Name.CIDFontType0C)),
                     ("K1", stream(noto, Subtype=Name.OpenType))):
    name = Name("/EFGHIJ+NotoSansCJKjp-Regular")
    cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType0, BaseFont=name,
                          CIDSystemInfo=identity, DW=1000, W=W, DW2=Array([860, -1000]), W2=W2,
                          FontDescriptor=descriptor(str(name)[1:], 4, FontFile3=program))
    add(key, Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=name, Encoding=Name("/Identity-H"),
                        DescendantFonts=Array([pdf.make_indirect(cid_font)])))

japan = Dictionary(Registry=String("Adobe"), Ordering=String("Japan1"), Supplement=4)
over_predefined = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         b"/UniJIS-UCS2-H usecmap\n"
                         b"/CMapName /Test-Middle def /CMapType 1 def\n"
                         b"1 begincidrange <0041> <005A> 10 endcidrange\n"
                         b"endcmap CMapName currentdict /CMap defineresource pop end end\n",
                         Type=Name.CMap, CMapName=Name("/Test-Middle"), CIDSystemInfo=japan,
                         UseCMap=Name("/UniJIS-UCS2-H"))
top = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
             b"/CMapName /Test-Top def /CMapType 1 def\n"
             b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
             b"1 begincidrange <0030> <0039> 1 endcidrange\n"
             b"endcmap CMapName currentdict /CMap defineresource pop end end\n",
             Type=Name.CMap, CMapName=Name("/Test-Top"), CIDSystemInfo=japan, UseCMap=over_predefined)
glyphs = dejavu_font.getGlyphOrder()
to_gid = b"".join((len(glyphs) - 1 - cid).to_bytes(2, "big") for cid in range(len(glyphs)))
cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/FGHIJK+DejaVuSans"),
                      CIDSystemInfo=japan, W=Array([0, Array([600] * 20)]), CIDToGIDMap=stream(to_gid),
                      FontDescriptor=descriptor("FGHIJK+DejaVuSans", 32, FontFile2=stream(dejavu)))
add("K2", Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/FGHIJK+DejaVuSans"),
                     Encoding=top, DescendantFonts=Array([pdf.make_indirect(cid_font)])))

# Predefined CMaps of every character collection, without programs.
PREDEFINED = [("Identity-V", "Identity", 0), ("GBK-EUC-H", "GB1", 2), ("UniGB-UCS2-H", "GB1", 4),
              ("ETenms-B5-V", "CNS1", 0), ("UniCNS-UTF16-H", "CNS1", 4), ("90ms-RKSJ-H", "Japan1", 2),
              ("UniJIS-UCS2-V", "Japan1", 4), ("KSCms-UHC-H", "Korea1", 1), ("UniKS-UCS2-H", "Korea1", 1)]
for index, (cmap, ordering, supplement) in enumerate(PREDEFINED):
    name = Name("/Predefined" + str(index))
    cid_font = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType0 if index % 2 else Name.CIDFontType2,
                          BaseFont=name,
                          CIDSystemInfo=Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                                   Supplement=supplement),
                          FontDescriptor=descriptor(str(name)[1:], 4))
    add(f"P{index}", Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=name, Encoding=Name("/" + cmap),
                                DescendantFonts=Array([pdf.make_indirect(cid_font)])))

page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 200, 200]),
                               Resources=Dictionary(Font=fonts),
                               Contents=stream(b"BT /D0 12 Tf 10 10 Td (A) Tj ET")))
pdf.pages.append(page)
pdf.save(sys.argv[1], static_id=True, compress_streams=True)

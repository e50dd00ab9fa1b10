#!/usr/bin/python3
"""Generates the predefined font tables of zidive from published sources.

Sources (Debian packages, see scripts/install-deps.sh):
- python3-fonttools: the Adobe Glyph List and the ITC Zapf Dingbats glyph list
  (fontTools.agl);
- python3-pdfminer: the Latin encodings StandardEncoding, MacRomanEncoding,
  WinAnsiEncoding and PDFDocEncoding (pdfminer.latin_enc);
- libgs10-common: MacExpertEncoding (Resource/Init/gs_mex_e.ps);
- poppler-data: the predefined CMaps and the CID-to-Unicode files of the
  four CJK collections;
- fonts-urw-base35: the built-in encodings of the Symbol and Dingbats fonts
  (the C codes of StandardSymbolsPS.afm and D050000L.afm);
- python-matplotlib-data: the AFM files of the standard 14 fonts, for their
  metrics and widths;
- Python's codecs and unicodedata: the Windows code pages, the code pages of
  the OS/2 code-page bits and the singleton canonical decompositions.

Run from the repository root: scripts/fonttables/generate.py
"""
import codecs
import glob
import os
import re
import subprocess
import sys
import unicodedata

import fontTools.agl as agl
from pdfminer.latin_enc import ENCODING as LATIN

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
URW = "/usr/share/fonts/type1/urw-base35"
GLYPH_LIST_DATA = os.path.join(ROOT, "zidive/src/object/pdfglyphlist.inc")
FONT_DATA = os.path.join(ROOT, "zidive/src/font/pdffonttables.inc")
CODE_PAGES = (874, 1250, 1251, 1253, 1254, 1255, 1256, 1257)
STD_SYMBOLS = ("space blacksquare H22073 H18543 H18551 blackrectangle blackuppointingtriangle "
               "blackrightpointingpointer blackdownpointingtriangle blackleftpointingpointer lozenge "
               "circle dottedcircle H18533 bulletinverse invcircle openbullet club diamond heart spade "
               "arrowright arrowboth arrowupdn").split()


def glyph_list():
    """(name, unicode) sorted by name in byte order; "" and ".notdef" first."""
    glyphs = {}
    for name, values in agl.LEGACY_AGL2UV.items():
        # A name mapped to a sequence keeps its last code point.
        value = values[-1] if isinstance(values, list) else values
        glyphs[name] = value
    for index, char in enumerate(agl._AGL_ZAPF_DINGBATS):
        if char != " ":
            glyphs["a%d" % index] = ord(char)
    glyphs[""] = 0
    glyphs[".notdef"] = 0
    return sorted(glyphs.items(), key=lambda item: item[0].encode("latin-1"))


def latin_encodings():
    """StandardEncoding, MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding."""
    tables = [[""] * 256 for _ in range(4)]
    for name, *codes in LATIN:
        for table, code in zip(tables, codes):
            if code is not None and tables and table[code] == "":
                table[code] = name
    standard, macroman, winansi, pdfdoc = tables
    # The source lists the soft hyphen of WinAnsiEncoding as a second space.
    winansi[173] = "hyphen"
    # Codes WinAnsiEncoding leaves free above 32 show a bullet.
    for code in (127, 129, 141, 143, 144, 157):
        winansi[code] = "bullet"
    return standard, macroman, winansi, pdfdoc


def postscript_encoding(path, name):
    text = open(path, encoding="latin-1").read()
    body = text[text.index("/" + name) + len(name) + 1:]
    names = re.findall(r"/([^\s/\]\[]+)", re.sub(r"%[^\n]*", "", body))[:256]
    return ["" if n == ".notdef" else n for n in names]


def afm_encoding(afm):
    table = [""] * 256
    for line in open(os.path.join(URW, afm), encoding="latin-1"):
        match = re.match(r"C (\d+) ;.*?N (\S+) ;", line)
        if match and int(match.group(1)) < 256:
            table[int(match.group(1))] = match.group(2)
    return table


def c_string(name):
    return '"' + name.replace("\\", "\\\\").replace('"', '\\"') + '"'


def c_array(ctype, name, size, items, per_line):
    lines = ["inline constexpr %s %s[%s] = {" % (ctype, name, size)]
    for start in range(0, len(items), per_line):
        lines.append("    " + ", ".join(items[start:start + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def indices(table, index_of):
    # Codes from 32 up that an encoding leaves free hold ".notdef", so that
    # ".notdef" encodes to 0 in every predefined encoding; control codes hold
    # no glyph.
    table = [n or (".notdef" if code >= 32 else "") for code, n in enumerate(table)]
    missing = [n for n in table if n not in index_of]
    if missing:
        sys.exit("glyph names missing from the glyph list: %s" % missing)
    return [str(index_of[n]) for n in table]


def shortest_names(glyphs):
    """The glyph-list index of every Unicode value: the shortest name, of
    equally long ones the first."""
    best = {}
    for index, (name, unicode) in enumerate(glyphs):
        if unicode not in best or len(name) < len(glyphs[best[unicode]][0]):
            best[unicode] = index
    return best


def code_page(number, best):
    table = [0] * 256
    for code in range(32, 256):
        try:
            char = bytes([code]).decode("cp%d" % number)
        except UnicodeDecodeError:
            continue
        table[code] = best.get(ord(char), 0)
    return table


def singleton_decompositions():
    """Characters whose canonical decomposition is one character."""
    pairs = []
    for code in range(0x110000):
        fields = unicodedata.decomposition(chr(code)).split()
        if len(fields) == 1 and not fields[0].startswith("<"):
            pairs.append((code, int(fields[0], 16)))
    return pairs


def write_font_data(glyphs, index_of):
    best = shortest_names(glyphs)
    symbols = [0] * 256
    for offset, name in enumerate(STD_SYMBOLS):
        symbols[32 + offset] = index_of[name]
    pairs = singleton_decompositions()
    parts = [
        "// Generated by scripts/fonttables/generate.py; do not edit.",
        "//",
        "// The Windows code pages as glyph-list indices (from Python's codecs),",
        "// the symbol encoding of compound fonts, and the singleton canonical",
        "// decompositions of the Unicode Character Database %s." % unicodedata.unidata_version,
        "",
    ]
    for number in CODE_PAGES:
        parts.append(c_array("const unsigned short", "g_iCP%d" % number, 256,
                             [str(i) for i in code_page(number, best)], 16).replace("inline constexpr ", ""))
    parts.append(c_array("const unsigned short", "g_iStdSymbolsEncoding", 256, [str(i) for i in symbols],
                         16).replace("inline constexpr ", ""))
    parts.append(c_array("const TDecomposition", "g_CanonicalDecompositions", "g_nCanonicalDecompositions",
                         ["{0x%04X, 0x%04X}" % pair for pair in pairs], 4).replace("inline constexpr ", ""))
    parts.append("")
    with open(FONT_DATA, "w") as out:
        out.write("\n".join(parts))
    subprocess.run(["clang-format", "-i", FONT_DATA], check=True)
    return len(pairs)


CORE_AFM = "/usr/share/matplotlib/mpl-data/fonts/pdfcorefonts"
STANDARD_FONT_DATA = os.path.join(ROOT, "zidive/src/font/pdfstandardfonts.inc")
# name, family, synonym, encoding, resource tag, weight, descriptor flags
STANDARD_FONTS = (
    ("Courier", "Courier", "CourierNew", "Standard", "Cour", 400, 0x21),
    ("Courier-Bold", "Courier", "CourierNew,Bold", "Standard", "CoBo", 700, 0x21),
    ("Courier-BoldOblique", "Courier", "CourierNew,BoldItalic", "Standard", "CoBO", 700, 0x61),
    ("Courier-Oblique", "Courier", "CourierNew,Italic", "Standard", "CoOb", 400, 0x61),
    ("Helvetica", "Helvetica", "Arial", "Standard", "Helv", 400, 0x20),
    ("Helvetica-Bold", "Helvetica", "Arial,Bold", "Standard", "HeBo", 700, 0x20),
    ("Helvetica-BoldOblique", "Helvetica", "Arial,BoldItalic", "Standard", "HeBO", 700, 0x60),
    ("Helvetica-Oblique", "Helvetica", "Arial,Italic", "Standard", "HeOb", 400, 0x60),
    ("Symbol", "Symbol", "Symbol", "Symbol", "Symb", 400, 0x04),
    ("Times-Bold", "Times", "TimesNewRoman,Bold", "Standard", "TiBo", 700, 0x22),
    ("Times-BoldItalic", "Times", "TimesNewRoman,BoldItalic", "Standard", "TiBI", 700, 0x62),
    ("Times-Italic", "Times", "TimesNewRoman,Italic", "Standard", "TiIt", 400, 0x62),
    ("Times-Roman", "Times", "TimesNewRoman", "Standard", "TiRo", 400, 0x22),
    ("ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZapfDingbats", "ZaDb", 400, 0x04),
)
# Values the AFM files of the two symbol fonts leave out, and the italic angle
# of Times-Italic, which the records round to that of the other Times italics.
METRIC_OVERRIDES = {
    "Symbol": {"Ascender": 1010, "Descender": -293, "CapHeight": 700, "XHeight": 500},
    "ZapfDingbats": {"Ascender": 820, "Descender": -143, "CapHeight": 0, "XHeight": 0},
    "Times-Italic": {"ItalicAngle": -15},
}
METRIC_KEYS = ("ItalicAngle", "Ascender", "Descender", "CapHeight", "XHeight", "StdVW", "StdHW")


def read_afm(name):
    """The header values and the (glyph name, width) list of a core AFM file."""
    header = {}
    widths = []
    for line in open(os.path.join(CORE_AFM, name + ".afm"), encoding="latin-1"):
        match = re.match(r"C -?\d+ ; WX (-?\d+) ; N (\S+) ;", line)
        if match:
            widths.append((match.group(2), int(match.group(1))))
            continue
        fields = line.split()
        if fields and (fields[0] in METRIC_KEYS or fields[0] == "FontBBox"):
            header[fields[0]] = [float(f) for f in fields[1:]]
    header.update({key: [value] for key, value in METRIC_OVERRIDES.get(name, {}).items()})
    return header, widths


def c_double(value):
    return repr(float(value))


def write_standard_fonts(index_of):
    """The width tables in AFM order and the 14 records; the four Courier
    fonts share one table, their widths being the same."""
    parts = [
        "// Generated by scripts/fonttables/generate.py; do not edit.",
        "//",
        "// The metrics and glyph widths of the standard 14 fonts, from their AFM",
        "// files.",
        "",
    ]
    records = []
    tables = {}
    for name, family, synonym, encoding, tag, weight, flags in STANDARD_FONTS:
        header, widths = read_afm(name)
        table = "g_" + ("Courier" if family == "Courier" else name.replace("-", ""))
        if table in tables:
            if tables[table] != widths:
                sys.exit("%s differs from the table it shares" % name)
        else:
            missing = [glyph for glyph, _ in widths if glyph not in index_of]
            if missing:
                sys.exit("glyph names missing from the glyph list: %s" % missing)
            tables[table] = widths
            parts.append("const short %s = %d;" % (table.replace("g_", "g_n", 1), len(widths)))
            parts.append(c_array("const TGlyphWidth", table, len(widths),
                                 ["{%d, %d}" % (width, index_of[glyph]) for glyph, width in widths],
                                 6).replace("inline constexpr ", ""))
        left, bottom, right, top = header["FontBBox"]
        box = (min(left, right), min(bottom, top), max(left, right), max(bottom, top))
        metrics = [header[key][0] for key in METRIC_KEYS]
        records.append('{u"%s", u"%s", u"%s", g_sz%sEncoding, "%s", %d, 0x%02X, {%s}, %s, %s, %s}' % (
            name, family, synonym, encoding, tag, weight, flags, ", ".join(c_double(v) for v in box),
            ", ".join(c_double(v) for v in metrics), table, table.replace("g_", "g_n", 1)))
    # One line per record, which clang-format would break into one per field.
    parts.append("// clang-format off")
    parts.append(c_array("const CStandardFont", "g_StandardFont", "g_nStandardFonts", records, 1).replace(
        "inline constexpr ", ""))
    parts.append("// clang-format on")
    parts.append("")
    with open(STANDARD_FONT_DATA, "w") as out:
        out.write("\n".join(parts))
    subprocess.run(["clang-format", "-i", STANDARD_FONT_DATA], check=True)


CODE_PAGE_MAP_DATA = os.path.join(ROOT, "zidive/src/object/pdfos2codepages.inc")
# The bits of the OS/2 field ulCodePageRange1 and the code pages they stand
# for; Python's cp936 is GBK, the code page 936 of Windows.
OS2_CODE_PAGES = ((0, "cp1252"), (1, "cp1250"), (2, "cp1251"), (3, "cp1253"), (4, "cp1254"), (5, "cp1255"),
                  (6, "cp1256"), (7, "cp1257"), (8, "cp1258"), (16, "cp874"), (17, "cp932"), (18, "cp936"),
                  (19, "cp949"), (20, "cp950"))
# Bits the OS/2 layout reserves, used here for the character sets of the
# Symbol font (22), the ZapfDingbats font (23) and the symbol encoding of
# compound fonts (24).
SYMBOL_BIT, DINGBATS_BIT, STD_SYMBOLS_BIT = 22, 23, 24


def code_page_characters(codec):
    """The BMP characters a code page of one or two bytes encodes."""
    decode = codecs.getdecoder(codec)
    characters = set()
    for lead in range(256):
        for sequence in [bytes([lead])] + [bytes([lead, trail]) for trail in range(256)]:
            try:
                text = decode(sequence)[0]
            except UnicodeDecodeError:
                continue
            if len(text) == 1 and ord(text) <= 0xFFFF:
                characters.add(ord(text))
            if len(sequence) == 1:
                break
    return characters


def write_code_page_map(glyphs, index_of, symbol_sets):
    """symbol_sets: the glyph names of the Symbol font, the ZapfDingbats font
    and the symbol encoding of compound fonts."""
    bits = [0] * 0x10000
    sets = [(bit, code_page_characters(codec)) for bit, codec in OS2_CODE_PAGES]
    for bit, names in zip((SYMBOL_BIT, DINGBATS_BIT, STD_SYMBOLS_BIT), symbol_sets):
        sets.append((bit, {glyphs[index_of[name]][1] for name in names if name and glyphs[index_of[name]][1] != 0}))
    for bit, characters in sets:
        for character in characters:
            bits[character] |= 1 << bit
    rows = []
    for character, mask in enumerate(bits):
        if mask == 0:
            continue
        if rows and rows[-1][0] == mask and rows[-1][2] == character - 1:
            rows[-1][2] = character
        else:
            rows.append([mask, character, character])
    parts = [
        "// Generated by scripts/fonttables/generate.py; do not edit.",
        "//",
        "// The code-page bits of every character some code page holds, as runs of",
        "// characters with the same bits (from Python's codecs and the symbol fonts'",
        "// encodings).",
        "",
        "const int g_nOs2CprMaps = %d;" % len(rows),
        c_array("const TOs2CprRange", "g_Os2CprMap", "g_nOs2CprMaps",
                ["{0x%08X, 0x%04X, 0x%04X}" % tuple(row) for row in rows], 3).replace("inline constexpr ", ""),
        "",
    ]
    with open(CODE_PAGE_MAP_DATA, "w") as out:
        out.write("\n".join(parts))
    subprocess.run(["clang-format", "-i", CODE_PAGE_MAP_DATA], check=True)


CMAP_DIR = "/usr/share/poppler/cMap"
CMAP_DATA = os.path.join(ROOT, "zidive/src/font/pdfcmaps.inc")
CMAPS = """83pv-RKSJ-H 90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 90pv-RKSJ-H Add-RKSJ-H Add-RKSJ-V
B5pc-H B5pc-V CNS-EUC-H CNS-EUC-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V ETHK-B5-H ETHK-B5-V EUC-H EUC-V
Ext-RKSJ-H Ext-RKSJ-V GB-EUC-H GB-EUC-V GBK-EUC-H GBK-EUC-V GBK2K-H GBK2K-V GBKp-EUC-H GBKp-EUC-V GBT-EUC-H
GBT-EUC-V GBpc-EUC-H GBpc-EUC-V H HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKgccs-B5-H HKgccs-B5-V
HKm314-B5-H HKm314-B5-V Identity-H Identity-V HKm471-B5-H HKm471-B5-V HKscs-B5-H HKscs-B5-V KSC-EUC-H KSC-EUC-V KSCms-UHC-H
KSCms-UHC-HW-H KSCms-UHC-HW-V KSCms-UHC-V KSCpc-EUC-H UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF16-H UniCNS-UTF16-V
UniGB-UCS2-H UniGB-UCS2-V UniGB-UTF16-H UniGB-UTF16-V UniJIS-UCS2-H UniJIS-UCS2-HW-H UniJIS-UCS2-HW-V
UniJIS-UCS2-V UniJIS-UTF16-H UniJIS-UTF16-V UniKS-UCS2-H UniKS-UCS2-V UniKS-UTF16-H UniKS-UTF16-V V""".split()
ORDERINGS = ("CNS1", "GB1", "Japan1", "Korea1")


def read_cmap(name):
    """(ordering, usecmap, vertical, {(kind, length): [(first, last, cid)]},
    code-space ranges [(low, high)] as hexadecimal texts) of a CMap file."""
    path = (glob.glob(os.path.join(CMAP_DIR, "*", name)) + glob.glob(os.path.join(CMAP_DIR, name)))[0]
    text = re.sub(r"%[^\n]*", "", open(path, encoding="latin-1").read())
    usecmap = re.search(r"/(\S+)\s+usecmap", text)
    ranges = {}
    for kind, body in re.findall(r"begin(cidrange|cidchar|notdefrange)(.*?)end\1", text, re.S):
        key = "notdef" if kind == "notdefrange" else "cid"
        pattern = r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)" if kind != "cidchar" else r"<([0-9a-fA-F]+)>()\s*(\d+)"
        for first, last, cid in re.findall(pattern, body):
            ranges.setdefault((key, len(first) // 2), []).append(
                (int(first, 16), int(last or first, 16), int(cid)))
    space = []
    for body in re.findall(r"begincodespacerange(.*?)endcodespacerange", text, re.S):
        space += re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", body)
    return (re.search(r"/Ordering \((\w+)\)", text).group(1), usecmap.group(1) if usecmap else None,
            re.search(r"/WMode 1", text) is not None, ranges, space)


def ordering_ranges(ordering):
    """Runs of CIDs with consecutive Unicode values in the BMP, and the CIDs
    of values beyond it with their surrogate pairs, from poppler-data."""
    values = [int(line, 16) for line in open(os.path.join("/usr/share/poppler/cidToUnicode", "Adobe-" + ordering))
              if line.strip()]
    runs = []
    pairs = []
    for cid, value in enumerate(values):
        if value > 0xFFFF:
            pairs.append((cid, 0xD800 + ((value - 0x10000) >> 10), 0xDC00 + ((value - 0x10000) & 0x3FF)))
            continue
        if value == 0:
            continue
        if runs and runs[-1][1] == cid - 1 and runs[-1][2] + (cid - runs[-1][0]) == value:
            runs[-1][1] = cid
        else:
            runs.append([cid, cid, value])
    return runs, pairs


def identifier(name):
    return "k" + re.sub(r"[^0-9A-Za-z]", "_", name)


def range_array(name, ranges):
    if not ranges:
        return None
    return c_array("const CCodeRange", name, len(ranges), ["{0x%X, 0x%X, %d}" % r for r in ranges], 4).replace(
        "inline constexpr ", "constexpr ")


def write_cmaps():
    parts = [
        "// Generated by scripts/fonttables/generate.py; do not edit.",
        "//",
        "// The predefined CMaps (codes of one and two bytes, and of three and four",
        "// bytes with the code-space ranges that tell their lengths where a CMap has",
        "// them) and the CID-to-Unicode runs of the four CJK collections, from",
        "// poppler-data.",
        "",
        "namespace {",
        "",
    ]
    records = []
    for name in sorted(CMAPS, key=lambda n: n.encode()):
        ordering, usecmap, vertical, ranges, space = read_cmap(name)
        fields = []
        for key in (("cid", 1), ("cid", 2), ("notdef", 1), ("notdef", 2)):
            array_name = identifier(name) + "_%s%d" % key
            array = range_array(array_name, sorted(ranges.get(key, [])))
            if array:
                parts.append(array)
                fields.append("%s, %d" % (array_name, len(ranges[key])))
            else:
                fields.append("nullptr, 0")
        long_fields = []
        for kind in ("cid", "notdef"):
            entries = sorted((length, first, last, cid) for (k, length), found in ranges.items()
                             if k == kind and length > 2 for first, last, cid in found)
            array_name = identifier(name) + "_%sLong" % kind
            if entries:
                parts.append(c_array("const CLongCodeRange", array_name, len(entries),
                                     ["{0x%X, 0x%X, %d, %d}" % (first, last, cid, length)
                                      for length, first, last, cid in entries], 3).replace(
                    "inline constexpr ", "constexpr "))
                long_fields.append("%s, %d" % (array_name, len(entries)))
            else:
                long_fields.append("nullptr, 0")
        # Code-space ranges only tell lengths that the one- and two-byte rules
        # would get wrong.
        if any(length > 2 for (_, length) in ranges):
            array_name = identifier(name) + "_codeSpace"
            rows = []
            for low, high in space:
                lows = ", ".join("0x%s" % low[i:i + 2].upper() for i in range(0, len(low), 2))
                highs = ", ".join("0x%s" % high[i:i + 2].upper() for i in range(0, len(high), 2))
                rows.append("{{%s}, {%s}, %d}" % (lows, highs, len(low) // 2))
            parts.append(c_array("const TCodeSpaceRange", array_name, len(rows), rows, 1).replace(
                "inline constexpr ", "constexpr "))
            long_fields.append("%s, %d" % (array_name, len(rows)))
        else:
            long_fields.append("nullptr, 0")
        records.append('{"%s", "%s", %s, %s, %s, %s}' % (
            name, ordering, '"%s"' % usecmap if usecmap else "nullptr", ", ".join(fields),
            "true" if vertical else "false", ", ".join(long_fields)))
    orderings = []
    for ordering in ORDERINGS:
        array_name = identifier(ordering) + "_ranges"
        runs, pairs = ordering_ranges(ordering)
        parts.append(range_array(array_name, [tuple(r) for r in runs]))
        strings_name = identifier(ordering) + "_strings"
        text_name = identifier(ordering) + "_text"
        if not pairs:
            orderings.append('{"%s", %s, %d, nullptr, 0, nullptr}' % (ordering, array_name, len(runs)))
            continue
        parts.append(range_array(strings_name, [(cid, cid, 3 * i) for i, (cid, _, _) in enumerate(pairs)]))
        parts.append(c_array("unsigned short", text_name, len(pairs) * 3,
                             ["0x%04X, 0x%04X, 0" % (high, low) for _, high, low in pairs], 4))
        orderings.append('{"%s", %s, %d, %s, %d, %s}' % (ordering, array_name, len(runs), strings_name, len(pairs),
                                                       text_name))
    parts += ["", "}  // namespace", ""]
    parts.append(c_array("const CStandardCMap", "g_StandardCMap", "g_nStandardCMaps", records, 1).replace(
        "inline constexpr ", ""))
    parts.append(c_array("const COrdering", "g_Ordering", "g_nOrderings", orderings, 1).replace(
        "inline constexpr ", ""))
    parts.append("")
    with open(CMAP_DATA, "w") as out:
        out.write("\n".join(parts))
    subprocess.run(["clang-format", "-i", CMAP_DATA], check=True)


def main():
    glyphs = glyph_list()
    index_of = {name: i for i, (name, _) in enumerate(glyphs)}
    standard, macroman, winansi, pdfdoc = latin_encodings()
    ghostscript = glob.glob("/usr/share/ghostscript/*/Resource/Init/gs_mex_e.ps")[0]
    symbol = afm_encoding("StandardSymbolsPS.afm")
    # The URW font adds a glyph at 128, which the Symbol font leaves free.
    symbol[128] = ""
    encodings = [
        ("g_iStandardEncoding", standard),
        ("g_iMacRomanEncoding", macroman),
        ("g_iWinAnsiEncoding", winansi),
        ("g_iMacExpertEncoding", postscript_encoding(ghostscript, "MacExpertEncoding")),
        ("g_iPDFDocEncoding", pdfdoc),
        ("g_iSymbolEncoding", symbol),
        ("g_iZapfDingbatsEncoding", afm_encoding("D050000L.afm")),
    ]
    parts = [
        "// Generated by scripts/fonttables/generate.py; do not edit.",
        "//",
        "// The glyph list (the Adobe Glyph List with the ITC Zapf Dingbats names),",
        "// sorted by name in byte order, with the Unicode value of every name, and",
        "// the predefined single-byte encodings as indices into it (0, the empty",
        "// name, for a control code without glyph, \".notdef\" for a free code",
        "// from 32 up). Only pdfencoding.cpp includes it, which builds the predefined",
        "// encodings from it at compile time; zidive/object/pdfglyphlist.h declares",
        "// the tables for every other source.",
        "",
        "namespace PDF {",
        "",
        "extern constexpr int g_nGlyphs = %d;" % len(glyphs),
        c_array("const char*", "g_szGlyph", "g_nGlyphs", [c_string(n) for n, _ in glyphs], 6),
        c_array("unsigned short", "g_iUnicode", "g_nGlyphs", ["0x%04X" % u for _, u in glyphs], 8),
    ]
    for name, table in encodings:
        parts.append(c_array("unsigned short", name, 256, indices(table, index_of), 16))
    parts += ["", "}  // namespace PDF", ""]
    # The header declares these tables; extern keeps them one definition for
    # the whole library, whichever order the includes come in.
    data = "\n".join(parts).replace("inline constexpr ", "extern constexpr ")
    with open(GLYPH_LIST_DATA, "w") as out:
        out.write(data)
    subprocess.run(["clang-format", "-i", GLYPH_LIST_DATA], check=True)
    write_font_data(glyphs, index_of)
    write_standard_fonts(index_of)
    write_code_page_map(glyphs, index_of, [symbol, afm_encoding("D050000L.afm"), STD_SYMBOLS])
    write_cmaps()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes text-states.pdf: pages whose text stresses the text state, for the
tests that compare glyph positions with mutool and poppler. Needs
python3-pikepdf, python3-fonttools and fonts-dejavu-core.

  page 1  a Type 3 font (glyph space 1/128 of text space: FontMatrix
          [0.0078125 0 0 0.0078125 0 0]) shown by Tj and TJ, with a
          ToUnicode map
  page 2  a DejaVu Sans subset (TrueType, WinAnsiEncoding) under
          horizontal scaling 50 and -100, rise, character and word spacing
  page 3  the same subset as a CID-keyed font written top to bottom
          (Identity-V) with vertical metrics of its own (W2, DW2), and
          character and word spacing

    make_text_states.py OUT.pdf
"""
import io
import sys

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTFont

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
LETTERS = "".join(chr(c) for c in range(32, 127))


def dejavu_subset(retain_gids):
    options = subset.Options()
    options.retain_gids = retain_gids
    options.name_IDs = []
    options.notdef_outline = True
    font = TTFont(DEJAVU)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=LETTERS)
    subsetter.subset(font)
    font["head"].created = font["head"].modified = 3782892800
    font.recalcTimestamp = False
    out = io.BytesIO()
    font.save(out)
    return out.getvalue(), font


def stream(pdf, data):
    return pikepdf.Stream(pdf, data)


def to_unicode(pdf, pairs, width):
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
             "1 begincodespacerange <%s> <%s> endcodespacerange" % ("0" * width, "F" * width),
             "%d beginbfchar" % len(pairs)]
    lines += ["<%0*X> <%04X>" % (width, code, u) for code, u in pairs]
    lines += ["endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"]
    return stream(pdf, "\n".join(lines).encode())


def page(pdf, content, fonts, width=400, height=300):
    pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, width, height], Contents=stream(pdf, content.encode()),
        Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(fonts)))))


def type3_font(pdf):
    # Three glyphs in a 128-unit glyph space: a box, a triangle and a bar.
    # mutool truncates a Type 3 width, taken to thousandths of text space in
    # single precision, to a whole number: the widths lie a little above
    # whole thousandths (64.01 / 128 = 0.50008) so that it loses no more
    # than that little.
    procs = {"box": "64.01 0 d0 6 0 52 90 re f", "tri": "96.01 0 d0 0 0 m 96 0 l 48 90 l f",
             "bar": "32.01 0 d0 10 0 12 90 re f", "space": "48.01 0 d0"}
    codes = {"box": ord("a"), "tri": ord("b"), "bar": ord("c"), "space": 32}
    first, last = 32, ord("c")
    widths = [0] * (last - first + 1)
    for name, code in codes.items():
        widths[code - first] = float(procs[name].split()[0])
    differences = []
    for name, code in sorted(codes.items(), key=lambda item: item[1]):
        differences += [code, pikepdf.Name("/" + name)]
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type3, FontBBox=[0, 0, 96, 90],
        FontMatrix=[0.0078125, 0, 0, 0.0078125, 0, 0], FirstChar=first, LastChar=last, Widths=widths,
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, Differences=differences),
        CharProcs=pikepdf.Dictionary({"/" + n: stream(pdf, p.encode()) for n, p in procs.items()}),
        Resources=pikepdf.Dictionary(),
        ToUnicode=to_unicode(pdf, [(ord("a"), 0x25A0), (ord("b"), 0x25B2), (ord("c"), 0x7C), (32, 32)], 2)))


def descriptor(pdf, name, program, key):
    return pdf.make_indirect(pikepdf.Dictionary({
        "/Type": pikepdf.Name.FontDescriptor, "/FontName": pikepdf.Name("/" + name), "/Flags": 32,
        "/FontBBox": [-1021, -463, 1793, 1232], "/ItalicAngle": 0, "/Ascent": 928, "/Descent": -236,
        "/CapHeight": 729, "/StemV": 80, key: stream(pdf, program)}))


def simple_font(pdf):
    program, font = dejavu_subset(False)
    cmap, metrics = font.getBestCmap(), font["hmtx"].metrics
    scale = 1000 / font["head"].unitsPerEm
    widths = [round(metrics[cmap[c]][0] * scale) for c in range(32, 127)]
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.TrueType, BaseFont=pikepdf.Name("/AAAAAA+DejaVuSans"),
        FirstChar=32, LastChar=126, Widths=widths, Encoding=pikepdf.Name.WinAnsiEncoding,
        FontDescriptor=descriptor(pdf, "AAAAAA+DejaVuSans", program, "/FontFile2")))


def vertical_font(pdf):
    program, font = dejavu_subset(True)
    cmap, metrics = font.getBestCmap(), font["hmtx"].metrics
    scale = 1000 / font["head"].unitsPerEm
    gids = {c: font.getGlyphID(cmap[c]) for c in range(33, 127)}
    gids[32] = font.getGlyphID(cmap[32])
    widths, vertical = [], []
    for c, gid in sorted(gids.items(), key=lambda item: item[1]):
        width = round(metrics[cmap[c]][0] * scale)
        widths += [gid, [width]]
        # Letters advance by their own height-ish measure: narrow ones less.
        vertical += [gid, gid, -(700 + width // 4), width // 2, 880]
    cid_font = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/BBBBBB+DejaVuSans"),
        CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
        FontDescriptor=descriptor(pdf, "BBBBBB+DejaVuSans", program, "/FontFile2"),
        CIDToGIDMap=pikepdf.Name.Identity, W=widths, W2=vertical, DW2=[880, -1000]))
    font_dict = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/BBBBBB+DejaVuSans"),
        Encoding=pikepdf.Name("/Identity-V"), DescendantFonts=[cid_font],
        ToUnicode=to_unicode(pdf, [(gid, c) for c, gid in sorted(gids.items())], 4)))
    return font_dict, gids


def cid_string(gids, text):
    return "<" + "".join("%04X" % gids[ord(c)] for c in text) + ">"


def main():
    pdf = pikepdf.new()
    page(pdf, "BT /T3 12 Tf 30 250 Td (abc cab) Tj 0 -30 Td 2 Tc 5 Tw [(ab) -500 (c a) 300 (bc)] TJ "
              "0.8 0.2 -0.2 0.8 40 150 Tm 0 Tc 0 Tw 150 Tz (ccab ba) Tj ET", {"/T3": type3_font(pdf)})
    page(pdf, "BT /F1 14 Tf 30 260 Td 50 Tz (Half width text) Tj 100 Tz 0 -30 Td 1.5 Tc 6 Tw "
              "[(Spaced) -300 ( words here) 120 (, kerned)] TJ 0 Tc 0 Tw 0 -30 Td (Base) Tj 4 Ts (up) Tj -3 Ts "
              "(down) Tj 0 Ts ( again) Tj ET BT /F1 12 Tf -100 Tz 1 0 0 1 350 120 Tm (Mirrored line) Tj "
              "ET BT /F1 11 Tf 100 Tz 0.866 0.5 -0.5 0.866 60 30 Tm 2 Ts 1 Tc (Turned and risen) Tj ET",
         {"/F1": simple_font(pdf)})
    font, gids = vertical_font(pdf)
    page(pdf, "BT /V1 14 Tf 60 270 Td %s Tj 40 0 Td 2 Tc 8 Tw %s Tj 40 0 Td 0 Tc 0 Tw [%s 400 %s] TJ ET"
         % (cid_string(gids, "Down the page"), cid_string(gids, "Spaced out"), cid_string(gids, "Kern"),
            cid_string(gids, "ed")), {"/V1": font})
    pdf.save(sys.argv[1], static_id=True)


main()

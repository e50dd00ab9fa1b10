#!/usr/bin/python3
"""Makes gb18030.pdf: one page of GB 18030 text, two-byte and four-byte
codes, shown with the predefined CMap GBK2K-H in a CIDFontType2 font of the
Adobe-GB1 collection, a Flate-compressed subset of WenQuanYi Zen Hei
(fonts-wqy-zenhei) with its CIDToGIDMap and widths. Needs python3-pikepdf,
python3-fonttools and poppler-data (the CMap, for the CIDs of the codes).
The output is committed: the tests need none of these.

    make_gb18030.py OUTPUT.pdf
"""

import io
import re
import sys

import pikepdf
from fontTools import subset
from fontTools.ttLib import TTCollection

FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
CMAP = "/usr/share/poppler/cMap/Adobe-GB1/GBK2K-H"
LINES = ["GB 18030 中文字体，汉字 € 1.5", "扩展 A：㐁㐋䶵 和 䶴"]


def code_to_cid():
    text = re.sub(r"%[^\n]*", "", open(CMAP, encoding="latin-1").read())
    ranges = []
    for kind, body in re.findall(r"begin(cidrange|cidchar)(.*?)end\1", text, re.S):
        pattern = r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)" if kind == "cidrange" \
            else r"<([0-9a-fA-F]+)>()\s*(\d+)"
        for low, high, cid in re.findall(pattern, body):
            ranges.append((len(low) // 2, int(low, 16), int(high or low, 16), int(cid)))

    def cid_of(code):
        for length, low, high, cid in reversed(ranges):
            if length == len(code) and low <= int(code.hex(), 16) <= high:
                return cid + int(code.hex(), 16) - low
        sys.exit("no CID for %s" % code.hex())
    return cid_of


def main(output):
    cid_of = code_to_cid()
    characters = sorted({c for line in LINES for c in line})
    font = TTCollection(FONT).fonts[0]
    options = subset.Options()
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(c) for c in characters])
    subsetter.subset(font)
    program = io.BytesIO()
    font.recalcTimestamp = False  # the same file from the same inputs
    font.save(program)
    cmap = font.getBestCmap()
    scale = 1000.0 / font["head"].unitsPerEm
    gids = {name: gid for gid, name in enumerate(font.getGlyphOrder())}

    to_gid = {}
    widths = {}
    for c in characters:
        cid = cid_of(c.encode("gb18030"))
        glyph = cmap[ord(c)]
        to_gid[cid] = gids[glyph]
        widths[cid] = round(font["hmtx"][glyph][0] * scale)
    gid_map = bytearray(2 * (max(to_gid) + 1))
    for cid, gid in to_gid.items():
        gid_map[2 * cid:2 * cid + 2] = gid.to_bytes(2, "big")

    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(595, 842))
    page = pdf.pages[0]
    file2 = pikepdf.Stream(pdf, program.getvalue())
    file2.Length1 = len(program.getvalue())
    descriptor = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/ABCDEF+WenQuanYiZenHei"), Flags=4,
        FontBBox=[0, -200, 1000, 900], ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80,
        FontFile2=file2))
    w = []
    for cid in sorted(widths):
        w += [cid, [widths[cid]]]
    descendant = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2,
        BaseFont=pikepdf.Name("/ABCDEF+WenQuanYiZenHei"),
        CIDSystemInfo=pikepdf.Dictionary(Registry=pikepdf.String("Adobe"), Ordering=pikepdf.String("GB1"),
                                         Supplement=5),
        FontDescriptor=descriptor, DW=1000, W=w, CIDToGIDMap=pikepdf.Stream(pdf, bytes(gid_map))))
    font_dict = pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+WenQuanYiZenHei"),
        Encoding=pikepdf.Name("/GBK2K-H"), DescendantFonts=[descendant]))
    page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font_dict))
    content = "BT /F1 24 Tf 50 760 Td 30 TL\n"
    for line in LINES:
        content += "<%s> Tj T*\n" % line.encode("gb18030").hex()
    content += "ET\n"
    page.Contents = pdf.make_stream(content.encode("ascii"))
    pdf.save(output, compress_streams=True, static_id=True)


if __name__ == "__main__":
    main(sys.argv[1])

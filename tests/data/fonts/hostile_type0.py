#!/usr/bin/python3
"""Writes hostile Type 0 fonts, one file each, for the font tests.

Usage: hostile_type0.py OUTDIR   (needs the Debian package python3-pikepdf)

Each OUTDIR/NAME.pdf has one page whose resources hold the font as /F1; the
names are printed, one a line:
  overlapping-w      W [1 100 500 50 60 600 40 70 700]
  single-widths      W of 65,536 one-CID arrays, W2 of as many triples
  gid-map-bomb       a CIDToGIDMap of 64 MB of zeros, Flate-compressed
  whole-ranges       an embedded CMap of 100 cidrange lines <0000> <FFFF>
  usecmap-loop       two embedded CMaps whose UseCMap entries name each other
  usecmap-chain      a chain of 2,000 embedded CMaps, each using the next
  mixed-codespace    code-space ranges of one to four bytes and a ToUnicode
                     CMap of the same codes
"""
import os
import sys
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name

CMAP_HEADER = b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
CMAP_FOOTER = b"endcmap CMapName currentdict /CMap defineresource pop end end\n"


def cmap(pdf, body, name, **entries):
    stream = pdf.make_stream(CMAP_HEADER + b"/CMapName /" + name.encode() + b" def\n" + body + CMAP_FOOTER)
    stream.Type = Name.CMap
    stream.CMapName = Name("/" + name)
    for key, value in entries.items():
        stream[Name("/" + key)] = value
    return stream


def save(pdf, outdir, name, encoding, **descendant_entries):
    descendant = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name("/Hostile"),
                            CIDSystemInfo=Dictionary(Registry=pikepdf.String("Adobe"),
                                                     Ordering=pikepdf.String("Identity"), Supplement=0))
    for key, value in descendant_entries.items():
        descendant[Name("/" + key)] = value
    font = Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/Hostile"), Encoding=encoding,
                      DescendantFonts=Array([pdf.make_indirect(descendant)]))
    if "ToUnicode" in descendant_entries:
        font.ToUnicode = descendant.ToUnicode
        del descendant.ToUnicode
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 200, 200]),
                      Resources=Dictionary(Font=Dictionary(F1=pdf.make_indirect(font))),
                      Contents=pdf.make_stream(b"BT /F1 12 Tf 10 10 Td <0001> Tj ET"))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(os.path.join(outdir, name + ".pdf"))
    print(name)


def main():
    outdir = sys.argv[1]

    pdf = pikepdf.new()
    save(pdf, outdir, "overlapping-w", Name.Identity_H, W=Array([1, 100, 500, 50, 60, 600, 40, 70, 700]))

    pdf = pikepdf.new()
    widths = Array()
    vertical = Array()
    for cid in range(65536):
        widths.extend([cid, Array([cid % 1000])])
        vertical.extend([cid, Array([-1000, cid % 500, 880])])
    save(pdf, outdir, "single-widths", Name.Identity_H, W=widths, W2=vertical)

    pdf = pikepdf.new()
    bomb = pikepdf.Stream(pdf, zlib.compress(bytes(64 << 20), 9))
    bomb.Filter = Name.FlateDecode
    save(pdf, outdir, "gid-map-bomb", Name.Identity_H, CIDToGIDMap=bomb)

    pdf = pikepdf.new()
    ranges = b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    ranges += b"100 begincidrange\n" + b"".join(b"<0000> <FFFF> %d\n" % i for i in range(100)) + b"endcidrange\n"
    save(pdf, outdir, "whole-ranges", pdf.make_indirect(cmap(pdf, ranges, "Whole")))

    pdf = pikepdf.new()
    body = b"1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <00> <FF> 1 endcidrange\n"
    first = pdf.make_indirect(cmap(pdf, body, "LoopA"))
    second = pdf.make_indirect(cmap(pdf, body, "LoopB", UseCMap=first))
    first.UseCMap = second
    save(pdf, outdir, "usecmap-loop", first)

    pdf = pikepdf.new()
    chain = pdf.make_indirect(cmap(pdf, body, "Last"))
    for i in range(2000):
        chain = pdf.make_indirect(cmap(pdf, b"", "Link%d" % i, UseCMap=chain))
    save(pdf, outdir, "usecmap-chain", chain)

    pdf = pikepdf.new()
    spaces = (b"4 begincodespacerange <00> <80> <8140> <9FFC> <A1A1A1> <FEFEFE> <E0000000> <EFFFFFFF>\n"
              b"endcodespacerange\n"
              b"4 begincidrange <00> <80> 1 <8140> <9FFC> 200 <A1A1A1> <FEFEFE> 9000 <E0000000> <E0000010> 60000\n"
              b"endcidrange\n")
    to_unicode = pdf.make_stream(CMAP_HEADER + spaces.replace(b"begincidrange", b"beginbfrange")
                                 .replace(b"endcidrange", b"endbfrange").replace(b" 1 ", b" <0041> ")
                                 .replace(b" 200 ", b" <4E00> ").replace(b" 9000 ", b" <5000> ")
                                 .replace(b" 60000\n", b" <6000>\n") + CMAP_FOOTER)
    save(pdf, outdir, "mixed-codespace", pdf.make_indirect(cmap(pdf, spaces, "Mixed")), ToUnicode=to_unicode)


if __name__ == "__main__":
    main()

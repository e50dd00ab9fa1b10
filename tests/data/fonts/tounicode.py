#!/usr/bin/python3
"""Makes the ToUnicode fixtures of the font tests: probe pages (as probe.py
makes them) of a Helvetica font with WinAnsiEncoding and a ToUnicode map.

Usage: tounicode.py OUTDIR   (needs the Debian package python3-pikepdf)

One file per case, OUTDIR/NAME.pdf; the names are printed one per line.
"""
import os
import sys

import pikepdf
from pikepdf import Dictionary, Name

from probe import write_probe

CASES = {
    # A range inside a range: the later one wins; a text runs on unit by unit.
    "ranges": b"2 beginbfrange <20> <7E> <0020> <41> <43> <00660069> endbfrange",
    "arrays": b"1 beginbfrange <61> <63> [<0058> <00590059> <D835DC00>] endbfrange",
    "ligatures": b"2 beginbfchar <31> <FB01> <32> <00660066> endbfchar",
    "surrogates": b"1 beginbfrange <41> <42> <D835DC00> endbfrange",
    "identity": None,
}


def cmap(body):
    return (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Test-UCS def 1 begincodespacerange <00> <FF> endcodespacerange\n"
            + body + b"\nendcmap CMapName currentdict /CMap defineresource pop end end\n")


def main():
    outdir = sys.argv[1]
    for name, body in CASES.items():
        out = pikepdf.new()
        to_unicode = Name("/Identity-H") if body is None else out.make_stream(cmap(body))
        font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                          Encoding=Name.WinAnsiEncoding, ToUnicode=to_unicode)
        write_probe(out, font, os.path.join(outdir, name + ".pdf"))
        print(name)


if __name__ == "__main__":
    main()

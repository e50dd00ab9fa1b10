#!/usr/bin/python3
"""Writes font programs that FreeType reads although they bend their formats,
as real files embedded in PDFs do, into the folder given:

    short-operands.cff      glyphs whose Type 2 operators are short of
                            operands: an rlineto without any ending a contour
                            (as the glyph "n" of cmmi6 does), an hlineto, a
                            curve and a stem without enough;
    private-byte-31.cff     a Private DICT that starts with the reserved
                            operand byte 31;
    defaultmatrix.pfb       a Type 1 program that runs defaultmatrix and
                            other operators no font reader implements before
                            its charstrings;
    empty-last-segment.pfb  a PFB whose last (ASCII) segment promises 532
                            bytes and holds none, after a whole binary one.

Usage: make_freetype_readable.py OUTDIR   (needs python3-fonttools, t1utils)
"""
import io
import os
import subprocess
import struct
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString, encodeIntCFF

# Programs of name-keyed glyphs; 100 is the width operand (nominalWidthX 669
# makes it 769).
SHORT_OPERANDS = {
    ".notdef": [500, "endchar"],
    "n": [100, 50, 0, "rmoveto", 300, 0, "rlineto", 0, 400, "rlineto", -300, 0, "rlineto", "rlineto",
          "endchar"],
    "o": [100, 50, 0, "rmoveto", 300, 0, "rlineto", "hlineto", 0, 400, "rlineto", "endchar"],
    "p": [100, 50, 0, "rmoveto", 300, 0, "rlineto", 1, 2, 3, 4, "rrcurveto", 0, 400, "rlineto", "endchar"],
    "q": [100, "hstem", 50, 0, "rmoveto", 300, 0, "rlineto", 0, 400, "rlineto", 7, 8, "hhcurveto", "endchar"],
    "r": [100, 50, 0, "rmoveto", 300, 0, "rlineto", 0, 400, 10, "rcurveline", "endchar"],
}


def cff_bytes(charstrings, private=None):
    names = list(charstrings)
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(names)
    builder.setupCFF("Probe", {"FullName": "Probe"},
                     {name: T2CharString(program=program) for name, program in charstrings.items()},
                     private or {"defaultWidthX": 0, "nominalWidthX": 669})
    # The bounding box of glyphs whose operators are short is not computed.
    builder.font.recalcBBoxes = False
    out = io.BytesIO()
    builder.font["CFF "].cff.compile(out, builder.font)
    return out.getvalue()


def with_private_byte_31(data):
    """The CFF with byte 31 put first in its Private DICT, which grows by one
    byte; the Private DICT is the last block, so nothing else moves."""
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    size, offset = cff.topDictIndex[0].rawDict["Private"]
    old = encodeIntCFF(size) + encodeIntCFF(offset) + b"\x12"
    new = encodeIntCFF(size + 1) + encodeIntCFF(offset) + b"\x12"
    assert len(old) == len(new) and data.count(old) == 1 and offset + size == len(data)
    data = data.replace(old, new)
    return data[:offset] + b"\x1f" + data[offset:]


TYPE1 = """%!PS-AdobeFont-1.0: Probe 001.000
12 dict begin
/FontInfo 2 dict dup begin /version (001.000) readonly def end readonly def
/FontName /Probe def
/Encoding StandardEncoding def
/PaintType 0 def
/FontType 1 def
/FontMatrix [0.001 0 0 0.001 0 0] readonly def
/FontBBox {0 0 800 700} readonly def
% What real programs run before their glyphs: the device's matrix, a
% version test, arithmetic on values of their own.
/DeviceScale matrix defaultmatrix 0 get abs def
version cvr 2016 ge { /Hinted true def } if
/Resolution 72 300 div 1000 mul round cvi def
currentdict end
currentfile eexec
dup /Private 9 dict dup begin
/RD{string currentfile exch readstring pop}executeonly def
/ND{noaccess def}executeonly def
/NP{noaccess put}executeonly def
/BlueValues [-10 0 690 700] def
/MinFeature {16 16} def
/password 5839 def
/lenIV 4 def
/Subrs 1 array
dup 0 {
	return
	} NP
ND
2 index /CharStrings 3 dict dup begin
/.notdef {
	0 500 hsbw
	endchar
	} ND
/A {
	20 600 hsbw
	0 0 rmoveto
	560 0 rlineto
	-280 700 rlineto
	closepath
	endchar
	} ND
/B {
	30 650 hsbw
	0 0 rmoveto
	300 0 rlineto
	0 350 300 350 0 700 rrcurveto
	-300 0 rlineto
	closepath
	endchar
	} ND
end
end
readonly put
noaccess put
dup /FontName get exch definefont pop
mark currentfile closefile
"""


def type1_pfb(program, pfb):
    text = pfb + ".txt"
    with open(text, "w") as file:
        file.write(program)
    subprocess.run(["t1asm", "-b", text, pfb], check=True)
    os.remove(text)


def without_other_operators(program):
    """The program without the lines that run operators no reader knows."""
    lines = program.splitlines(keepends=True)
    start = next(i for i, line in enumerate(lines) if line.startswith("% What real programs"))
    end = next(i for i, line in enumerate(lines) if line.startswith("/Resolution"))
    return "".join(lines[:start] + lines[end + 1:])


def segments(pfb):
    """The (type, data) segments of a PFB, its end marker left out."""
    with open(pfb, "rb") as file:
        data = file.read()
    parts, at = [], 0
    while data[at:at + 2] in (b"\x80\x01", b"\x80\x02"):
        length = struct.unpack("<I", data[at + 2:at + 6])[0]
        parts.append((data[at + 1], data[at + 6:at + 6 + length]))
        at += 6 + length
    return parts


def with_empty_last_segment(pfb, out):
    """The PFB cut after the header of its last ASCII segment, which still
    promises 532 bytes."""
    parts = segments(pfb)
    assert [kind for kind, _ in parts][-2:] == [2, 1]
    data = b"".join(b"\x80" + bytes([kind]) + struct.pack("<I", len(body)) + body for kind, body in parts[:-1])
    with open(out, "wb") as file:
        file.write(data + b"\x80\x01" + struct.pack("<I", 532))


def main():
    folder = sys.argv[1]
    short = cff_bytes(SHORT_OPERANDS)
    with open(os.path.join(folder, "short-operands.cff"), "wb") as file:
        file.write(short)
    plain = {name: SHORT_OPERANDS[name] for name in (".notdef", "n")}
    plain["n"] = plain["n"][:-2] + ["endchar"]
    data = cff_bytes(plain, {"defaultWidthX": 0, "nominalWidthX": 669, "BlueValues": [-10, 0]})
    with open(os.path.join(folder, "private-byte-31.cff"), "wb") as file:
        file.write(with_private_byte_31(data))
    type1_pfb(TYPE1, os.path.join(folder, "defaultmatrix.pfb"))
    plain_pfb = os.path.join(folder, "plain.pfb")
    type1_pfb(without_other_operators(TYPE1), plain_pfb)
    with_empty_last_segment(plain_pfb, os.path.join(folder, "empty-last-segment.pfb"))
    os.remove(plain_pfb)


if __name__ == "__main__":
    main()

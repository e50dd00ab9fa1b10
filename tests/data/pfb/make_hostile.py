#!/usr/bin/python3
# Writes hostile Type 1 fonts into the folder given as the argument, one file
# per case, named after it: charstrings that read below the operand stack,
# othersubr and seac arguments out of range, a flex ended early, subroutines
# and seac components that call themselves, blends beyond the stack and the
# masters, arrays longer than the model holds, huge and negative lengths,
# PFA files without eexec or with a binary encrypted part, lenIV -1. The
# fonts are built here from their text form (the format's encryption done
# by this script), so they need nothing but Python. The Type 1 tests read
# each under the sanitizers; the same files seed the pfb fuzz target.
import os
import struct
import sys

OPERATORS = {
    "hstem": [1], "vstem": [3], "vmoveto": [4], "rlineto": [5], "hlineto": [6], "vlineto": [7],
    "rrcurveto": [8], "closepath": [9], "callsubr": [10], "return": [11], "hsbw": [13],
    "endchar": [14], "rmoveto": [21], "hmoveto": [22], "seac": [12, 6], "div": [12, 12],
    "callothersubr": [12, 16], "pop": [12, 17], "setcurrentpoint": [12, 33],
}


def number(value):
    if -107 <= value <= 107:
        return bytes([value + 139])
    if 108 <= value <= 1131:
        value -= 108
        return bytes([247 + value // 256, value % 256])
    if -1131 <= value <= -108:
        value = -value - 108
        return bytes([251 + value // 256, value % 256])
    return b"\xff" + struct.pack(">i", value)


def charstring(text):
    out = b""
    for word in text.split():
        out += bytes(OPERATORS[word]) if word in OPERATORS else number(int(word))
    return out


def encrypt(plain, key, leading):
    out = bytearray()
    for byte in bytes(leading) + plain:
        cipher = byte ^ (key >> 8)
        key = ((cipher + key) * 52845 + 22719) & 0xFFFF
        out.append(cipher)
    return bytes(out)


def program(glyphs, subrs=(), private=b"", font=b"", lenIV=4, length_text=None):
    """Clear text and private part of a font; glyphs and subrs as text."""
    seal = (lambda plain: plain) if lenIV < 0 else (lambda plain: encrypt(plain, 4330, lenIV))
    clear = (b"%!PS-AdobeFont-1.0: Hostile\n12 dict begin\n/FontName /Hostile def\n/FontType 1 def\n"
             b"/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 1000 1000} readonly def\n" + font +
             b"/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n")
    text = (b"dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
            b"/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n/BlueValues [0 0] def\n"
            b"/lenIV %d def\n" % lenIV + private + b"/Subrs %d array\n" % len(subrs))
    for index, subr in enumerate(subrs):
        data = seal(charstring(subr))
        text += b"dup %d %d RD " % (index, len(data)) + data + b" NP\n"
    text += b"ND\n2 index /CharStrings %d dict dup begin\n" % len(glyphs)
    for name, glyph in glyphs:
        data = seal(charstring(glyph))
        length = length_text if length_text is not None else b"%d" % len(data)
        text += b"/" + name.encode() + b" " + length + b" RD " + data + b" ND\n"
    text += b"end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n"
    return clear, text


TRAILER = (b"0" * 64 + b"\n") * 8 + b"cleartomark\n"


def pfb(parts, lengths=None):
    clear, text = parts
    encrypted = encrypt(text, 55665, 4)
    sizes = lengths or (len(clear), len(encrypted), len(TRAILER))
    return (b"\x80\x01" + struct.pack("<i", sizes[0]) + clear + b"\x80\x02" + struct.pack("<i", sizes[1]) +
            encrypted + b"\x80\x01" + struct.pack("<i", sizes[2]) + TRAILER + b"\x80\x03")


def pfa(parts, binary=False, eexec=True):
    clear, text = parts
    if not eexec:
        clear = clear.replace(b"eexec", b"exec")
    encrypted = encrypt(text, 55665, 4)
    if binary:
        body = encrypted + b"\n"
    else:
        hexed = encrypted.hex().encode()
        body = b"".join(hexed[i:i + 64] + b"\n" for i in range(0, len(hexed), 64))
    return clear + body + TRAILER


NOTDEF = (".notdef", "0 250 hsbw endchar")
FLEX_SUBRS = ["3 0 callothersubr pop pop setcurrentpoint return", "0 1 callothersubr return",
              "0 2 callothersubr return", "return"]


def glyph_font(*glyphs, **options):
    return program([NOTDEF] + [(name, text) for name, text in glyphs], **options)


def cases():
    yield "lone-callsubr.pfb", pfb(glyph_font(("A", "callsubr")))
    yield "rlineto-on-empty-stack.pfb", pfb(glyph_font(("A", "0 500 hsbw rlineto endchar")))
    yield "negative-othersubr-count.pfb", pfb(glyph_font(("A", "0 500 hsbw 1 2 -5 3 callothersubr endchar")))
    yield "seac-codes-out-of-range.pfb", pfb(glyph_font(("A", "0 500 hsbw 0 0 0 300 -4 seac")))
    yield "flex-ended-after-two-points.pfb", pfb(glyph_font(
        ("A", "0 500 hsbw 1 callsubr 10 0 rmoveto 2 callsubr 0 0 0 3 0 callothersubr endchar"),
        subrs=FLEX_SUBRS))
    yield "self-calling-subr.pfb", pfb(glyph_font(("A", "0 500 hsbw 4 callsubr endchar"),
                                                  subrs=FLEX_SUBRS + ["4 callsubr 4 callsubr return"]))
    yield "seac-naming-itself.pfb", pfb(glyph_font(("A", "0 500 hsbw 0 0 0 65 65 seac")))
    yield "blend-beyond-the-stack.pfb", pfb(glyph_font(
        ("A", "0 500 hsbw " + "1 " * 60 + "60 18 callothersubr pop endchar")))
    many_masters = b" ".join(b"[%d]" % m for m in range(40))
    yield "blend-of-40-masters.pfb", pfb(glyph_font(
        ("A", "0 500 hsbw 1 2 3 4 5 6 6 18 callothersubr endchar"),
        font=b"/Blend 3 dict dup begin /Private 1 dict def end def\n"
             b"/FontInfo 3 dict dup begin /BlendAxisTypes [/Weight /Width /Optical /Serif /Slant] def\n"
             b"/BlendDesignPositions [" + many_masters + b"] def end def\n"))
    yield "long-private-arrays.pfb", pfb(glyph_font(
        ("A", "0 500 hsbw endchar"),
        private=b"/OtherBlues [" + b" 1" * 100 + b"] def\n/StemSnapH [" + b" 2" * 50 + b"] def\n"
                b"/FamilyBlues [" + b" 3" * 30 + b"] def\n",
        font=b"/DesignVector [" + b" 1" * 20 + b"] def\n"))
    yield "rd-length-2147483647.pfb", pfb(glyph_font(("A", "0 500 hsbw endchar"), length_text=b"2147483647"))
    yield "rd-length-negative.pfb", pfb(glyph_font(("A", "0 500 hsbw endchar"), length_text=b"-40"))
    parts = glyph_font(("A", "0 500 hsbw 10 10 rmoveto 100 hlineto closepath endchar"))
    yield "negative-segment-length.pfb", pfb(parts, lengths=(len(parts[0]), -20, 5))
    yield "segment-length-beyond-the-file.pfb", pfb(parts, lengths=(len(parts[0]), 0x7FFFFFFF, 5))
    yield "pfa-without-eexec.pfa", pfa(parts, eexec=False)
    yield "pfa-binary-eexec.pfa", pfa(parts, binary=True)
    yield "lenIV-minus-one.pfb", pfb(glyph_font(("A", "0 500 hsbw 10 10 rmoveto 100 hlineto closepath endchar"),
                                                lenIV=-1))


if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, data in cases():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)

#!/usr/bin/env python3
"""Writes the small JBIG2 streams (embedded organisation) that ask a decoder
for far more work than their data hold:

- wide-generic-region.jb2: an MMR generic region of 5,112,207 x 100 pixels
  with no coded data on a page 399 pixels wide;
- text-region-millions-of-instances.jb2: a text region over a one-symbol
  dictionary holding 2,000,000 instances of that symbol in one strip, all at
  the same place, which arithmetic coding packs into a few dozen bytes;
- refined-text-region-millions-of-instances.jb2: the same with refinement
  allowed (no instance refined).

Each is also written, behind the four parameter bytes of the filters fuzz
target (JBIG2 without globals), to tests/data/fuzz/filters/.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ = os.path.join(HERE, "..", "fuzz", "filters")


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, text):
        self.bits += [int(b) for b in text]

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def bytes(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2) for i in range(0, len(self.bits), 8))


# The probability estimation of the arithmetic coder: Qe, next index after an
# MPS, next index after an LPS, whether an LPS switches the MPS.
QE = [
    (0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
    (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
    (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
    (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
    (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
    (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
    (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
    (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
    (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
    (0x0001, 45, 43, 0), (0x5601, 46, 46, 0),
]


class MQEncoder:
    """The MQ arithmetic encoder; contexts are any hashable keys."""

    def __init__(self):
        self.out = bytearray([0])  # absorbs carries, dropped at the end
        self.state = {}
        self.a, self.c, self.ct = 0x8000, 0, 12

    def encode(self, context, bit):
        index, mps = self.state.get(context, (0, 0))
        qe, next_mps, next_lps, switch = QE[index]
        self.a -= qe
        if bit == mps:
            if self.a & 0x8000:
                self.c += qe
                return
            if self.a < qe:
                self.a = qe
            else:
                self.c += qe
            self.state[context] = (next_mps, mps)
        else:
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            self.state[context] = (next_lps, 1 - mps if switch else mps)
        while True:
            self.a <<= 1
            self.c <<= 1
            self.ct -= 1
            if self.ct == 0:
                self.byte_out()
            if self.a & 0x8000:
                break

    def byte_out(self):
        if self.out[-1] != 0xFF and self.c >= 0x8000000:
            self.out[-1] += 1
            self.c &= 0x7FFFFFF
        if self.out[-1] == 0xFF:
            self.out.append((self.c >> 20) & 0xFF)
            self.c &= 0xFFFFF
            self.ct = 7
        else:
            self.out.append((self.c >> 19) & 0xFF)
            self.c &= 0x7FFFF
            self.ct = 8

    def flush(self):
        limit = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= limit:
            self.c -= 0x8000
        self.c <<= self.ct
        self.byte_out()
        self.c <<= self.ct
        self.byte_out()
        if self.out[-1] != 0xFF:
            self.out.append(0xFF)
        self.out.append(0xAC)
        return bytes(self.out[1:])


def encode_integer(coder, name, value):
    """The arithmetic integer coding of a value (None: out of band) in the
    contexts of procedure `name`."""
    prev = 1

    def bit(b):
        nonlocal prev
        coder.encode((name, prev), b)
        prev = ((prev << 1) | b) if prev < 256 else ((((prev << 1) | b) & 511) | 256)

    if value is None:
        for b in (1, 0, 0, 0):
            bit(b)
        return
    bit(1 if value < 0 else 0)
    magnitude = abs(value)
    for prefix, low, width in (("0", 0, 2), ("10", 4, 4), ("110", 20, 6), ("1110", 84, 8),
                               ("11110", 340, 12), ("11111", 4436, 32)):
        if magnitude < low + (1 << width):
            for b in prefix:
                bit(int(b))
            for shift in range(width - 1, -1, -1):
                bit(((magnitude - low) >> shift) & 1)
            return


def segment(number, kind, data, referred=()):
    """A segment header (one-byte page association) and its data."""
    header = struct.pack(">IB", number, kind)
    header += bytes([len(referred) << 5]) + bytes(referred)
    header += bytes([1]) + struct.pack(">I", len(data))
    return header + data


def page_information(width, height):
    return segment(0, 48, struct.pack(">IIIIBH", width, height, 0, 0, 0, 0))


def region_information(width, height, x=0, y=0):
    return struct.pack(">IIIIB", width, height, x, y, 0)


def one_symbol_dictionary():
    """Huffman coded with the standard tables: one height class of height 1
    holding one symbol of width 1, an uncompressed collective bitmap, the
    symbol exported."""
    bits = Bits()
    bits.put("0")  # height class delta 1 (table B.4)
    bits.put("10")  # width delta 1 (table B.2)
    bits.put("111111")  # out of band: the class ends (table B.2)
    bits.put("00000")  # collective bitmap size 0: uncompressed (table B.1)
    bits.align()
    bits.put("10000000")  # the 1 x 1 bitmap, black
    bits.put("00000")  # export run: none skipped (table B.1)
    bits.put("00001")  # export run: one exported
    flags = struct.pack(">H", 0x0001)  # Huffman coding
    return segment(1, 0, flags + struct.pack(">II", 1, 1) + bits.bytes())


def text_region(instances, refine):
    """Arithmetic coding, one strip, the symbol's ID taking no bits; with
    refinement, template 0 and its nominal adaptive pixels."""
    flags = 0x0002 if refine else 0
    data = region_information(64, 64) + struct.pack(">H", flags)
    if refine:
        data += bytes([0xFF, 0xFF, 0xFF, 0xFF])
    data += struct.pack(">I", instances)
    coder = MQEncoder()
    encode_integer(coder, "IADT", 0)  # the strip's T before the first strip
    encode_integer(coder, "IADT", 0)
    encode_integer(coder, "IAFS", 0)
    for n in range(instances):
        if n:
            encode_integer(coder, "IADS", 0)
        if refine:
            encode_integer(coder, "IARI", 0)
    encode_integer(coder, "IADS", None)  # the strip ends
    return segment(2, 6, data + coder.flush(), referred=(1,))


def wide_generic_region():
    data = region_information(5112207, 100) + bytes([0x01])  # MMR, no coded data
    return page_information(399, 100) + segment(1, 38, data)


def text_page(refine):
    return page_information(64, 64) + one_symbol_dictionary() + text_region(2000000, refine)


def write(name, data):
    with open(os.path.join(HERE, name + ".jb2"), "wb") as out:
        out.write(data)
    with open(os.path.join(FUZZ, "jbig2-" + name), "wb") as out:
        out.write(bytes([0x07, 0, 0, 0]) + data)


if __name__ == "__main__":
    write("wide-generic-region", wide_generic_region())
    write("text-region-millions-of-instances", text_page(False))
    write("refined-text-region-millions-of-instances", text_page(True))

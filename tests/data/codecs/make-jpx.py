#!/usr/bin/python3
"""Makes the JPEG 2000 files of the codec tests into the directory given (the
tests run it into a temporary directory). The code streams are made by
opj_compress (libopenjp2-tools) from portable maps of 13 x 9 pixels; the JP2
boxes of the palette and ICC files, which opj_compress cannot write, are put
around its code streams here. opj_decompress decodes every file, and what it
gives is written as the rows the codec is to deliver:

  gray.jp2, rgb.jp2, rgba.jp2, graya.jp2, gray16.jp2, bilevel.jp2   8-bit
                 gray and RGB, each with alpha, 16-bit gray, 1-bit gray
  rgb.j2k        the RGB image as a bare code stream
  subsampled.jp2 gray sampled at half the resolution of the image grid
                 (opj_compress -s 2,2), delivered at full size
  palette.jp2    8-bit indices with an RGB palette of five entries; its
                 NAME.expected holds opj_decompress's colours, NAME.indices
                 the indices
  icc.jp2        rgb.j2k with the sRGB profile of icc-profiles-free
  lab-icc.jp2    rgb.j2k with a Lab profile of icc-profiles-free
  ycc.jp2        samples (128, 128, 128) marked as sYCC
  jpx-NAME       each file NAME of tests/data/jpx, with NAME.expected

For each NAME.jp2 (or .j2k) NAME.expected holds the rows: samples of one
byte, 16-bit samples most significant byte first, 1-bit samples packed from
the most significant bit, each row padded to a whole byte.

Run as make-jpx.py --expect FILE NAME BITS it writes NAME.expected of FILE
alone (the tests check the files the codec writes so).

Hostile files, which the codec must refuse within its budget:
  palette-4-channels.jp2   1-bit indices with a palette of four channels
  palette-1024.jp2         a palette of 1,024 entries
  huge.j2k                 the gray code stream declaring 65535 x 65535
"""
import os
import struct
import subprocess
import sys

from PIL import Image

WIDTH, HEIGHT = 13, 9
PROFILES = "/usr/share/color/icc"


def pnm(name, magic, maxval, channels, sample):
    header = b"%s\n%d %d\n%d\n" % (magic, WIDTH, HEIGHT, maxval)
    data = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            for c in range(channels):
                value = sample(x, y, c)
                data += value.to_bytes(2 if maxval > 255 else 1, "big")
    open(name, "wb").write(header + data)


def pam(name, depth, kind):
    header = b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n" % (WIDTH, HEIGHT, depth, kind)
    data = bytes((x * 17 + y * 29 + c * 60) & 255 for y in range(HEIGHT) for x in range(WIDTH) for c in range(depth))
    open(name, "wb").write(header + data)


def run(*arguments):
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def compress(source, target, *options):
    run("opj_compress", "-i", source, "-o", target, "-n", "2", *options)


def pack_bits(values, width):
    rows = bytearray()
    for y in range(len(values) // width):
        row = values[y * width:(y + 1) * width]
        for start in range(0, width, 8):
            byte = 0
            for i, value in enumerate(row[start:start + 8]):
                byte |= (value & 1) << (7 - i)
            rows.append(byte)
    return bytes(rows)


def read_pnm(name, bits=8):
    """The samples of a binary PGM or PPM file, as the codec lays out rows of
    samples of bits (opj_decompress writes 1-bit samples as bytes 0 and 1)."""
    data = open(name, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while data[end:end + 1] not in (b" ", b"\n", b"\t", b"\r"):
            end += 1
        fields.append(data[at:end])
        at = end + 1
        while data[at:at + 1] in (b" ", b"\t", b"\r") or (len(fields) < 4 and data[at:at + 1] == b"\n"):
            at += 1
    width = int(fields[1])
    samples = data[at:]
    return pack_bits(samples, width) if bits == 1 else samples


def expect(source, name, *options, bits=8):
    """Decodes source with opj_decompress and writes name.expected."""
    # Alpha needs PNG: opj_decompress writes no PAM.
    extension = ".png" if "rgba" in name or "graya" in name else ".pnm"
    decoded = name + ".decoded" + extension
    run("opj_decompress", "-i", source, "-o", decoded, *options)
    samples = Image.open(decoded).tobytes() if extension == ".png" else read_pnm(decoded, bits)
    open(name + ".expected", "wb").write(samples)


def box(kind, content):
    return struct.pack(">I", 8 + len(content)) + kind + content


def jp2(codestream, components, bits, colour, palette=None):
    """A JP2 file around a code stream; colour is the colr box's content."""
    header = box(b"ihdr", struct.pack(">IIHBBBB", HEIGHT, WIDTH, components, bits - 1, 7, 0, 0))
    header += box(b"colr", colour)
    if palette is not None:
        entries, channels, depth = len(palette), len(palette[0]), 8
        content = struct.pack(">HB", entries, channels) + bytes([depth - 1] * channels)
        content += b"".join(bytes(entry) for entry in palette)
        header += box(b"pclr", content)
        header += box(b"cmap", b"".join(struct.pack(">HBB", 0, 1, k) for k in range(channels)))
    signature = box(b"jP  ", b"\r\n\x87\n")
    file_type = box(b"ftyp", b"jp2 " + b"\0\0\0\0" + b"jp2 ")
    return signature + file_type + box(b"jp2h", header) + box(b"jp2c", codestream)


def enumerated(space):
    return bytes([1, 0, 0]) + struct.pack(">I", space)


def with_profile(path):
    return bytes([2, 0, 0]) + open(path, "rb").read()


SRGB, SYCC = 16, 18


def main():
    if sys.argv[1] == "--expect":
        expect(sys.argv[2], sys.argv[3], bits=int(sys.argv[4]))
        return
    out = os.path.abspath(sys.argv[1])
    own = os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out, exist_ok=True)
    os.chdir(out)

    pnm(b"gray.pgm", b"P5", 255, 1, lambda x, y, c: (x * 17 + y * 29) & 255)
    pnm(b"rgb.ppm", b"P6", 255, 3, lambda x, y, c: (x * 17 + y * 29 + c * 80) & 255)
    pnm(b"gray16.pgm", b"P5", 65535, 1, lambda x, y, c: (x * 1031 + y * 2053) % 65536)
    # opj_compress keeps one bit only from a PNG file.
    bilevel = Image.new("1", (WIDTH, HEIGHT))
    bilevel.putdata([255 * ((x + y) & 1) for y in range(HEIGHT) for x in range(WIDTH)])
    bilevel.save("bilevel.png")
    pnm(b"indices.pgm", b"P5", 255, 1, lambda x, y, c: (x + y) % 5)
    pam("rgba.pam", 4, b"RGB_ALPHA")
    pam("graya.pam", 2, b"GRAYSCALE_ALPHA")

    for name, source, bits in (("gray", "gray.pgm", 8), ("rgb", "rgb.ppm", 8), ("gray16", "gray16.pgm", 16),
                               ("bilevel", "bilevel.png", 1), ("rgba", "rgba.pam", 8), ("graya", "graya.pam", 8)):
        compress(source, name + ".jp2")
        expect(name + ".jp2", name, bits=bits)
    compress("rgb.ppm", "rgb.j2k")
    compress("gray.pgm", "subsampled.jp2", "-s", "2,2")
    expect("subsampled.jp2", "subsampled", "-upsample")

    rgb = open("rgb.j2k", "rb").read()
    open("icc.jp2", "wb").write(jp2(rgb, 3, 8, with_profile(os.path.join(PROFILES, "sRGB.icc"))))
    open("lab-icc.jp2", "wb").write(jp2(rgb, 3, 8, with_profile(os.path.join(PROFILES, "ITULab.icc"))))
    open("icc.expected", "wb").write(open("rgb.expected", "rb").read())

    compress("indices.pgm", "indices.j2k")
    colours = [(255, 0, 0), (0, 128, 0), (0, 0, 255), (200, 200, 0), (17, 34, 51)]
    indices = open("indices.j2k", "rb").read()
    open("palette.jp2", "wb").write(jp2(indices, 1, 8, enumerated(SRGB), colours))
    expect("palette.jp2", "palette")
    open("palette.indices", "wb").write(read_pnm("indices.pgm"))

    pnm(b"ycc.ppm", b"P6", 255, 3, lambda x, y, c: 128)
    compress("ycc.ppm", "ycc.j2k")
    open("ycc.jp2", "wb").write(jp2(open("ycc.j2k", "rb").read(), 3, 8, enumerated(SYCC)))

    jpx = os.path.join(own, "..", "jpx")
    for name in sorted(os.listdir(jpx)):
        if name.endswith((".jp2", ".j2k")):
            data = open(os.path.join(jpx, name), "rb").read()
            open("jpx-" + name, "wb").write(data)
            expect("jpx-" + name, "jpx-" + name[:-4], bits=16 if "16" in name else 8)

    compress("bilevel.png", "bilevel.j2k")
    bilevel = open("bilevel.j2k", "rb").read()
    four = [(0, 0, 0, 0), (255, 255, 255, 255)]
    open("palette-4-channels.jp2", "wb").write(jp2(bilevel, 1, 1, enumerated(SRGB), four))
    many = [(k % 256, k // 4 % 256, 0) for k in range(1024)]
    open("palette-1024.jp2", "wb").write(jp2(indices, 1, 8, enumerated(SRGB), many))

    # The image and its one tile declared 65535 x 65535 in the SIZ segment.
    compress("gray.pgm", "gray.j2k")
    huge = bytearray(open("gray.j2k", "rb").read())
    assert huge[2:4] == b"\xff\x51"
    struct.pack_into(">II", huge, 8, 65535, 65535)
    struct.pack_into(">II", huge, 24, 65535, 65535)
    open("huge.j2k", "wb").write(huge)


main()

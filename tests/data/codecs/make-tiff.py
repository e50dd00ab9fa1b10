#!/usr/bin/python3
"""Makes the TIFF, AFP and IOCA files of the codec tests into the directory
given (the tests run it into a temporary directory).

TIFF files, written by PIL (python3-pil) or by libtiff-tools' tiffcp, each
with NAME.rows, the rows a codec is to deliver (PIL's pixels; 16-bit samples
most significant byte first; 1-bit gray with 0 black), and one line in
manifest.txt: NAME colour-model bits components width height pages

  gray8, gray16, gray16-mm    PIL; gray16-mm made big-endian by tiffcp -B
  rgb-lzw, rgba, cmyk         PIL, the first LZW-compressed
  palette                     PIL, an 8-bit palette image (model 7)
  pages                       PIL, three gray pages (rows of the first)
  g4-white0, g4-black0        written here bilevel and uncompressed,
                              photometric 0 and 1, then tiffcp -c g4
  jpeg-ycbcr                  tiffcp -c jpeg of an RGB file (stored as
                              YCbCr), not in the manifest: PIL's decoding
                              goes to jpeg-ycbcr.png

Sample formats (SampleFormat 339), gray 5 x 3, each with NAME.rows as above
(signed samples offset so that the most negative is 0; floats clamped to 0
to 1 and scaled to 16 bits, no number taken as 0):

  float32     PIL's mode F of a numpy array from -0.25 to 1.25 with a NaN;
              the rows from the values PIL reads back
  float16, float64, int8, int16
              written here from numpy arrays, uncompressed

and refused files, each named with the cause its report must give in
refused.txt (NAME and the words):

  int4        signed samples of 4 bits
  zstd        tiffcp -c zstd, a compression the codec lacks

IOCA and AFP files, whose pages must equal the bilevel source's pixels
(bilevel.rows, 0 black; second page uncompressed.rows); g4.strip is the
Group 4 data the first page must keep unchanged:

  bilevel.ioca       tiffcp -c g4's strip wrapped into IOCA self-defining
                     fields (0x70, 0x91, 0x94, 0x95, 0x96, several 0xFE92,
                     0x93, 0x71), followed by a second, uncompressed image
  bilevel.afp        the IOCA data cut into Image Picture Data structured
                     fields between other fields, each after 0x5A
  bilevel-ext.afp    the same, every field with an extension
  bilevel-bare.afp   the same without the 0x5A bytes
"""
import os
import struct
import subprocess
import sys

import numpy
from PIL import Image

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)
MANIFEST = []


def path(name):
    return os.path.join(OUT, name)


def record(name, model, bits, components, size, pages, rows):
    with open(path(name + ".rows"), "wb") as out:
        out.write(rows)
    MANIFEST.append("%s %d %d %d %d %d %d" % (name, model, bits, components, size[0], size[1], pages))


def pattern(width, height, channels, salt=0):
    return bytes((x * 7 + y * 13 + c * 71 + x * y * salt) % 256
                 for y in range(height) for x in range(width) for c in range(channels))


def pil_files():
    size = (13, 7)
    gray = Image.frombytes("L", size, pattern(*size, 1))
    gray.save(path("gray8.tif"))
    record("gray8", 0, 8, 1, size, 1, gray.tobytes())

    values = [(x * 4099 + y * 257) % 65536 for y in range(size[1]) for x in range(size[0])]
    gray16 = Image.frombytes("I;16", size, struct.pack("<%dH" % len(values), *values))
    gray16.save(path("gray16.tif"))
    big = struct.pack(">%dH" % len(values), *values)
    record("gray16", 0, 16, 1, size, 1, big)
    subprocess.run(["tiffcp", "-B", path("gray16.tif"), path("gray16-mm.tif")], check=True)
    record("gray16-mm", 0, 16, 1, size, 1, big)

    rgb = Image.frombytes("RGB", size, pattern(*size, 3, 1))
    rgb.save(path("rgb-lzw.tif"), compression="tiff_lzw")
    record("rgb-lzw", 2, 8, 3, size, 1, rgb.tobytes())
    rgba = Image.frombytes("RGBA", size, pattern(*size, 4, 2))
    rgba.save(path("rgba.tif"))
    record("rgba", 3, 8, 4, size, 1, rgba.tobytes())
    cmyk = Image.frombytes("CMYK", size, pattern(*size, 4, 3))
    cmyk.save(path("cmyk.tif"))
    record("cmyk", 4, 8, 4, size, 1, cmyk.tobytes())

    indexed = Image.frombytes("P", size, bytes(v % 40 for v in pattern(*size, 1)))
    indexed.putpalette([(i * 37 + c * 11) % 256 for i in range(256) for c in range(3)])
    indexed.save(path("palette.tif"))
    record("palette", 7, 8, 1, size, 1, indexed.tobytes())

    pages = [Image.frombytes("L", size, pattern(*size, 1, salt)) for salt in range(3)]
    pages[0].save(path("pages.tif"), save_all=True, append_images=pages[1:])
    record("pages", 0, 8, 1, size, 3, pages[0].tobytes())

    Image.frombytes("RGB", (16, 16), pattern(16, 16, 3, 1)).save(path("rgb16.tif"))
    subprocess.run(["tiffcp", "-c", "jpeg", "-r", "16", path("rgb16.tif"), path("jpeg-ycbcr.tif")], check=True)
    Image.open(path("jpeg-ycbcr.tif")).convert("RGB").save(path("jpeg-ycbcr.png"))


# ---- Bilevel pages

WIDTH, HEIGHT = 48, 23


def black(x, y):
    return (x * y + 3 * x) % 7 == 0 or 10 <= x < 30 and y == 11


def packed_rows(one_is_black):
    rows = bytearray()
    for y in range(HEIGHT):
        for byte in range(WIDTH // 8):
            value = 0
            for bit in range(8):
                if black(byte * 8 + bit, y) == one_is_black:
                    value |= 0x80 >> bit
            rows.append(value)
    return bytes(rows)


def bilevel_tiff(name, photometric):
    """An uncompressed one-strip file, 1 standing for black under
    photometric 0 and for white under 1."""
    data = packed_rows(photometric == 0)
    entries = [(256, 4, WIDTH), (257, 4, HEIGHT), (258, 3, 1), (259, 3, 1), (262, 3, photometric),
               (273, 4, 8), (277, 3, 1), (278, 4, HEIGHT), (279, 4, len(data))]
    directory = 8 + len(data)
    out = struct.pack("<2sHI", b"II", 42, directory) + data + struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        out += struct.pack("<HHI", tag, kind, 1) + struct.pack("<I" if kind == 4 else "<HH", value,
                                                                *([] if kind == 4 else [0]))
    out += struct.pack("<I", 0)
    with open(path(name), "wb") as f:
        f.write(out)


def g4_strip(source, target):
    """The one strip tiffcp -c g4 makes of the source."""
    subprocess.run(["tiffcp", "-c", "g4", "-r", "100000", path(source), path(target)], check=True)
    image = Image.open(path(target))
    offset = image.tag_v2[273][0]
    count = image.tag_v2[279][0]
    with open(path(target), "rb") as f:
        f.seek(offset)
        return f.read(count)


def bilevel_files():
    gray_rows = packed_rows(False)  # 0 black
    for name, photometric in (("g4-white0", 0), ("g4-black0", 1)):
        bilevel_tiff(name + "-raw.tif", photometric)
        g4_strip(name + "-raw.tif", name + ".tif")
        # A page read with black at 0 whatever the photometric says.
        record(name, 0, 1, 1, (WIDTH, HEIGHT), 1, gray_rows)
    with open(path("bilevel.rows"), "wb") as f:
        f.write(gray_rows)
    # The second IOCA image: its rows least significant bit first.
    second = bytes(int("{:08b}".format(b)[::-1], 2) for b in packed_rows(True))
    with open(path("uncompressed.rows"), "wb") as f:
        f.write(gray_rows)
    strip = g4_strip("g4-white0-raw.tif", "g4-strip.tif")
    with open(path("g4.strip"), "wb") as f:
        f.write(strip)
    return strip, second


def field(code, data=b""):
    if code > 0xFF:
        return struct.pack(">HH", code, len(data)) + data
    return bytes([code, len(data)]) + data


def image_content(compression, bit_order, data, chunk):
    out = field(0x91, b"\xFF")
    # Unit base 0: dots per ten inches.
    out += field(0x94, struct.pack(">BHHHH", 0, 2000, 2000, WIDTH, HEIGHT))
    out += field(0x95, bytes([compression, 0x01, bit_order]))
    out += field(0x96, b"\x01")
    for at in range(0, len(data), chunk):
        out += field(0xFE92, data[at:at + chunk])
    return out + field(0x93)


def structured_field(identifier, data, carriage, extension):
    flags = 0x01 if extension else 0
    ext = bytes([3, 0xAA, 0xBB]) if extension else b""
    introducer = struct.pack(">H", 8 + len(ext) + len(data)) + identifier + bytes([flags, 0, 0])
    return (b"\x5A" if carriage else b"") + introducer + ext + data


def afp_files(g4, second):
    ioca = field(0x70, b"SEG1") + image_content(0x82, 0, g4, 50) + image_content(0x03, 1, second, 70)
    ioca += field(0x71)
    with open(path("bilevel.ioca"), "wb") as f:
        f.write(ioca)
    begin_image = b"\xD3\xA8\xFB"
    data = b"\xD3\xEE\xFB"
    end_image = b"\xD3\xA9\xFB"
    for name, carriage, extension in (("bilevel.afp", True, False), ("bilevel-ext.afp", True, True),
                                      ("bilevel-bare.afp", False, False)):
        out = structured_field(begin_image, b"IMAGE001", carriage, extension)
        for at in range(0, len(ioca), 90):
            out += structured_field(data, ioca[at:at + 90], carriage, extension)
        out += structured_field(end_image, b"IMAGE001", carriage, extension)
        with open(path(name), "wb") as f:
            f.write(out)


def plain_tiff(name, bits, sample_format, data, width=5, height=3):
    """An uncompressed one-strip gray TIFF, little-endian."""
    tags = [(256, 3, width), (257, 3, height), (258, 3, bits), (259, 3, 1), (262, 3, 1), (273, 4, 0),
            (277, 3, 1), (278, 3, height), (279, 4, len(data)), (339, 3, sample_format)]
    start = 8 + 2 + 12 * len(tags) + 4
    entries = b"".join(struct.pack("<HHII", tag, kind, 1, start if tag == 273 else value)
                       for tag, kind, value in tags)
    with open(path(name + ".tif"), "wb") as f:
        f.write(b"II*\0" + struct.pack("<IH", 8, len(tags)) + entries + b"\0\0\0\0" + data)


def sixteen_bit_rows(values):
    """Floats as the codec delivers them: 0 to 1 over 0 to 65535, big-endian."""
    clipped = numpy.clip(numpy.nan_to_num(values.astype(numpy.float64), nan=0.0), 0, 1)
    return numpy.floor(clipped * 65535 + 0.5).astype(">u2").tobytes()


def sample_format_files():
    ramp = numpy.linspace(-0.25, 1.25, 15).reshape(3, 5)
    ramp[1, 2] = numpy.nan
    Image.fromarray(ramp.astype(numpy.float32), "F").save(path("float32.tif"))
    read = numpy.asarray(Image.open(path("float32.tif")), dtype=numpy.float32)
    record("float32", 0, 16, 1, (5, 3), 1, sixteen_bit_rows(read))
    for name, kind in (("float16", numpy.float16), ("float64", numpy.float64)):
        values = ramp.astype(kind)
        plain_tiff(name, 8 * values.itemsize, 3, values.astype("<" + values.dtype.str[1:]).tobytes())
        record(name, 0, 16, 1, (5, 3), 1, sixteen_bit_rows(values))
    signed8 = numpy.arange(-128, 128, 17, dtype=numpy.int8)[:15].reshape(3, 5)
    plain_tiff("int8", 8, 2, signed8.tobytes())
    record("int8", 0, 8, 1, (5, 3), 1, (signed8.astype(numpy.int16) + 128).astype(numpy.uint8).tobytes())
    signed16 = numpy.arange(-32768, 32768, 4369, dtype=numpy.int32)[:15].astype(numpy.int16).reshape(3, 5)
    plain_tiff("int16", 16, 2, signed16.astype("<i2").tobytes())
    record("int16", 0, 16, 1, (5, 3), 1, (signed16.astype(numpy.int32) + 32768).astype(">u2").tobytes())
    plain_tiff("int4", 4, 2, bytes(9))
    Image.new("L", (5, 3), 7).save(path("plain8.tif"))
    subprocess.run(["tiffcp", "-c", "zstd", path("plain8.tif"), path("zstd.tif")], check=True)
    os.remove(path("plain8.tif"))
    with open(path("refused.txt"), "w") as f:
        f.write("int4 sample format 2 at 4 bits\nzstd compression 50000\n")


pil_files()
sample_format_files()
afp_files(*bilevel_files())
with open(path("manifest.txt"), "w") as f:
    f.write("\n".join(MANIFEST) + "\n")

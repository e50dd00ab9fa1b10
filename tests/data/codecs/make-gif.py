#!/usr/bin/python3
"""Makes the GIF files of the codec tests into the directory given (the tests
run it into a temporary directory), each with the colour indexes a reader is
to deliver:

  gb-bits1 .. gb-bits8    gifbuild (giflib-tools), palettes of 2 to 256
                          entries, so LZW minimum code sizes 2 to 8 (PIL
                          always writes 8)
  pil-interlaced          PIL (python3-pil), interlaced, 256 colours
  pil-transparent200      PIL, transparent index 200
  pil-noise               PIL, noise filling the code table several times
  pil-gray                PIL, a gray image (PIL writes a gray ramp)
  full-table              written here: an LZW coder that keeps using a full
                          code table instead of sending a clear code
  gb-local-interlaced     gifbuild (giflib-tools), a local colour table and
                          interlaced rows
  gb-local-256            gifbuild, a local table of 256 entries
  jif / jif-transparent   "JIF99a" files written here, zlib image data, the
                          second with transparent index 200

For each file NAME.gif it writes NAME.indices (the screen's indexes, rows
from the top: the pixels the file was made of, which PIL must read back
from every file but the JIF99a ones) and NAME.palette (red, green, blue of each entry the file's
colour table has), and one line in manifest.txt: NAME width height
palette-entries mask-index (-1 without transparency).
"""
import io
import os
import random
import struct
import subprocess
import sys
import zlib

from PIL import Image

OUT = sys.argv[1]


def pattern(width, height, colours):
    return bytes((x * 7 + y * 3 + x * y) % colours for y in range(height) for x in range(width))


def noise(width, height, colours, seed):
    rng = random.Random(seed)
    return bytes(rng.randrange(colours) for _ in range(width * height))


def palette(colours, salt=0):
    return bytes(((i * 37 + salt) % 256, (i * 91 + 7) % 256, (255 - i + salt) % 256)[c]
                 for i in range(colours) for c in range(3))


def table_entries(gif):
    """Entries of the colour table the first image uses."""
    packed = gif[10]
    entries = 2 << (packed & 7)
    at = 13 + (3 * entries if packed & 0x80 else 0)
    while gif[at] == 0x21:
        at += 2
        while gif[at]:
            at += gif[at] + 1
        at += 1
    assert gif[at] == 0x2C
    local = gif[at + 9]
    return 2 << (local & 7) if local & 0x80 else entries


def code_size(gif):
    """The LZW minimum code size of the first image."""
    packed = gif[10]
    at = 13 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
    while gif[at] == 0x21:
        at += 2
        while gif[at]:
            at += gif[at] + 1
        at += 1
    local = gif[at + 9]
    at += 10 + (3 * (2 << (local & 7)) if local & 0x80 else 0)
    return gif[at]


manifest = []


def record(name, gif, pixels, mask=-1):
    """Writes NAME.gif with what PIL reads from it, which must be the pixels
    it was made of; JIF99a files, which PIL cannot read, with their pixels."""
    with open(os.path.join(OUT, name + ".gif"), "wb") as f:
        f.write(gif)
    entries = table_entries(gif)
    width, height = struct.unpack("<HH", gif[6:10])
    indices, colours = pixels, None
    if not gif.startswith(b"JIF"):
        image = Image.open(io.BytesIO(gif))
        # PIL reads a file whose table is a gray ramp as gray.
        assert image.mode in ("P", "L") and image.size == (width, height), (name, image.mode)
        indices = image.tobytes()
        assert indices == pixels, name
        if image.mode == "P":
            colours = bytes(image.getpalette()[:3 * entries])
        assert image.info.get("transparency", -1) == mask, name
    if colours is None or len(colours) < 3 * entries:
        # PIL hands out what the image uses of a gray table.
        colours = gif[13:13 + 3 * entries]
    with open(os.path.join(OUT, name + ".indices"), "wb") as f:
        f.write(indices)
    with open(os.path.join(OUT, name + ".palette"), "wb") as f:
        f.write(colours)
    manifest.append("%s %d %d %d %d" % (name, width, height, entries, mask))


def pil_gif(width, height, pixels, colours, **options):
    image = Image.frombytes("P", (width, height), pixels)
    image.putpalette(palette(colours))
    out = io.BytesIO()
    image.save(out, "GIF", optimize=False, **options)
    return out.getvalue()


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def lzw_without_clear(pixels, minimum):
    """LZW codes that, once the table is full, go on with it unchanged; the
    only clear code is the first."""
    clear, end = 1 << minimum, (1 << minimum) + 1
    table = {bytes([i]): i for i in range(clear)}
    width, next_code = minimum + 1, end + 1
    codes = [(clear, width)]
    prefix = pixels[:1]
    for byte in pixels[1:]:
        string = prefix + bytes([byte])
        if string in table:
            prefix = string
            continue
        codes.append((table[prefix], width))
        if next_code > (1 << width) - 1 and width < 12:
            width += 1
        if next_code < 4096:
            table[string] = next_code
            next_code += 1
        prefix = bytes([byte])
    codes.append((table[prefix], width))
    if next_code > (1 << width) - 1 and width < 12:
        width += 1
    codes.append((end, width))
    out, bits, held = bytearray(), 0, 0
    for code, size in codes:
        bits |= code << held
        held += size
        while held >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            held -= 8
    if held:
        out.append(bits)
    return bytes([minimum]) + sub_blocks(bytes(out))


def raw_gif(signature, width, height, colours, image_data, extensions=b""):
    exponent = colours.bit_length() - 2
    header = signature + struct.pack("<HHBBB", width, height, 0xF0 | exponent, 0, 0) + palette(colours)
    descriptor = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    return header + extensions + descriptor + image_data + b"\x3b"


def graphic_control(index):
    return b"\x21\xf9\x04\x01\x00\x00" + bytes([index]) + b"\x00"


def colour_map(colours, keys):
    lines = []
    for i in range(colours):
        r, g, b = palette(colours, 11)[3 * i:3 * i + 3]
        lines.append("\trgb %d %d %d" % (r, g, b) + (" is %c" % (33 + i) if keys else ""))
    return lines + ["end"]


def gifbuild(name, width, height, colours, pixels, interlaced=False, local=False):
    """A file of one image whose colour table is the screen's, or with local
    set the image's own (the screen's then has 4 other entries)."""
    # Rasters as hex pairs: key characters would cover 94 entries only.
    keys = False
    lines = ["screen width %d" % width, "screen height %d" % height,
             "screen colors %d" % (4 if local else colours), "screen background 0", "screen map"]
    if local:
        lines += ["\trgb %d %d %d" % (i * 60, i * 20, 255 - i * 60) for i in range(4)] + ["end"]
    else:
        lines += colour_map(colours, keys)
    lines += ["", "image", "image top 0", "image left 0"]
    if interlaced:
        lines.append("image interlaced")
    if local:
        lines += ["image map"] + colour_map(colours, keys)
    lines.append("image bits %d by %d%s" % (width, height, "" if keys else " hex"))
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        lines.append("".join(chr(33 + p) for p in row) if keys else row.hex())
    spec = "\n".join(lines) + "\n"
    gif = subprocess.run(["gifbuild"], input=spec.encode(), stdout=subprocess.PIPE, check=True).stdout
    record(name, gif, pixels)
    return gif


def main():
    os.makedirs(OUT, exist_ok=True)
    for bits in range(1, 9):
        pixels = noise(23, 19, 1 << bits, bits)
        gif = gifbuild("gb-bits%d" % bits, 23, 19, 1 << bits, pixels)
        assert code_size(gif) == max(bits, 2)
    pixels = pattern(37, 29, 256)
    gif = pil_gif(37, 29, pixels, 256, interlace=True)
    assert gif[gif.index(b"\x2c", 13 + 768) + 9] & 0x40
    record("pil-interlaced", gif, pixels)
    pixels = bytearray(pattern(17, 13, 256))
    pixels[5:40] = bytes([200]) * 35
    pixels = bytes(pixels)
    record("pil-transparent200", pil_gif(17, 13, pixels, 256, transparency=200, interlace=False), pixels, 200)
    pixels = noise(160, 120, 256, 1)
    record("pil-noise", pil_gif(160, 120, pixels, 256, interlace=False), pixels)
    pixels = bytes((x * 8 + y) % 256 for y in range(7) for x in range(31))
    out = io.BytesIO()
    Image.frombytes("L", (31, 7), pixels).save(out, "GIF", optimize=False, interlace=False)
    record("pil-gray", out.getvalue(), pixels)

    pixels = noise(150, 100, 256, 2)
    record("full-table", raw_gif(b"GIF89a", 150, 100, 256, lzw_without_clear(pixels, 8)), pixels)

    gifbuild("gb-local-interlaced", 13, 11, 16, pattern(13, 11, 16), interlaced=True, local=True)
    gifbuild("gb-local-256", 19, 5, 256, noise(19, 5, 256, 3), local=True)

    pixels = noise(41, 23, 256, 4)
    jif = b"\0" + sub_blocks(zlib.compress(pixels))
    record("jif", raw_gif(b"JIF99a", 41, 23, 256, jif), pixels)
    pixels = bytearray(pixels)
    pixels[:50] = bytes([200]) * 50
    jif = b"\0" + sub_blocks(zlib.compress(bytes(pixels)))
    record("jif-transparent", raw_gif(b"JIF99a", 41, 23, 256, jif, graphic_control(200)), bytes(pixels), 200)

    with open(os.path.join(OUT, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


main()

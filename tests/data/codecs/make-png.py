#!/usr/bin/python3
"""Makes the PNG files of the codec tests into the directory given (the tests
run it into a temporary directory): every colour type at every depth PNG
allows, with and without a tRNS chunk where the type takes one, each plain and
Adam7-interlaced, 7 x 5 pixels so that every interlace pass has pixels or
none. The files are written here byte by byte (PIL writes no interlaced
files); PIL (python3-pil) reads each back to check it.

For each file NAME.png it writes what the codec is to deliver:
  NAME.samples  the rows of colour samples (alpha and transparency split off;
                16-bit samples narrowed to their high byte except plain gray;
                gray of 1 to 4 bits with tRNS widened to 8 bits)
  NAME.alpha    the alpha samples, when some pixel is not opaque
  NAME.palette  red, green, blue of each entry of an indexed page
and one line in manifest.txt: NAME colour-model components bits, the colour
model numbered as the codec numbers it (0 gray, 1 gray with alpha, 2 RGB,
3 RGB with alpha, 7 indexed). Also phys72.png (2835 pixels per metre) and
phys10.png (400 pixels per metre).
"""
import os
import struct
import sys
import zlib

from PIL import Image

WIDTH, HEIGHT = 7, 5
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack(samples, depth):
    """Samples of one row packed from the most significant bit."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, bits, filled = bytearray(), 0, 0
    for s in samples:
        bits = bits << depth | s
        filled += depth
        if filled == 8:
            out.append(bits)
            bits, filled = 0, 0
    if filled:
        out.append(bits << (8 - filled))
    return bytes(out)


def pixels(color_type, depth):
    """Each pixel's samples, every pixel different where the depth allows."""
    top = (1 << depth) - 1
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            n = y * WIDTH + x
            values = [(n * 37 + c * 101 + 11) % (top + 1) for c in range(CHANNELS[color_type])]
            if color_type == 3:
                values = [n % min(top + 1, 6)]
            if color_type in (4, 6):  # alpha: opaque, clear and between
                values[-1] = (top, 0, top // 3)[n % 3]
            row.append(values)
        rows.append(row)
    return rows


def png(color_type, depth, interlace, trns, phys=None):
    image = pixels(color_type, depth)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, depth, color_type, 0, 0,
                                                                 interlace))
    entries = min(6, 1 << depth)
    palette = [((i * 50) % 256, (i * 90 + 30) % 256, (i * 20 + 200) % 256) for i in range(entries)]
    if color_type == 3:
        data += chunk(b"PLTE", bytes(c for entry in palette for c in entry))
    if trns is not None:
        data += chunk(b"tRNS", trns)
    if phys is not None:
        data += chunk(b"pHYs", struct.pack(">IIB", phys, phys, 1))
    raw = bytearray()
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        columns = range(x0, WIDTH, dx)
        if not columns:
            continue
        for y in range(y0, HEIGHT, dy):
            raw += b"\0" + pack([s for x in columns for s in image[y][x]], depth)
    data += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    return data, image, palette


def expected(color_type, depth, trns, image, palette):
    """Colour model, components, bits, samples and alpha the codec delivers."""
    top = (1 << depth) - 1
    narrow = (lambda s: s >> 8) if depth == 16 else (lambda s: s)
    samples, alpha = bytearray(), bytearray()
    if trns is None:
        model = {0: 0, 2: 2, 3: 7, 4: 1, 6: 3}[color_type]
        bits = depth if color_type in (0, 3) else 8
        for row in image:
            if color_type in (0, 3):
                samples += pack([p[0] for p in row], depth)
            elif color_type == 2:
                samples += bytes(narrow(s) for p in row for s in p)
            else:
                for p in row:
                    samples += bytes(narrow(s) for s in p[:-1])
                    alpha.append(narrow(p[-1]))
        return model, CHANNELS[color_type], bits, samples, alpha
    if color_type == 0:
        key = struct.unpack(">H", trns)[0]
        for row in image:
            for p in row:
                samples.append(narrow(p[0]) if depth >= 8 else p[0] * 255 // top)
                alpha.append(0 if p[0] == key else 255)
        return 1, 2, 8, samples, alpha
    if color_type == 2:
        key = list(struct.unpack(">HHH", trns))
        for row in image:
            for p in row:
                samples += bytes(narrow(s) for s in p)
                alpha.append(0 if p == key else 255)
        return 3, 4, 8, samples, alpha
    for row in image:  # palette
        for p in row:
            samples += bytes(palette[p[0]])
            alpha.append(trns[p[0]] if p[0] < len(trns) else 255)
    return 3, 4, 8, samples, alpha


def trns_of(color_type, depth, image):
    """A tRNS chunk that makes some pixels transparent."""
    if color_type == 0:
        return struct.pack(">H", image[0][1][0])
    if color_type == 2:
        return struct.pack(">HHH", *image[1][2])
    return bytes((0, 128, 255, 7))[: 1 << depth]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    manifest = []
    for color_type, depths in DEPTHS.items():
        for depth in depths:
            for with_trns in ((False, True) if color_type in (0, 2, 3) else (False,)):
                for interlace in (0, 1):
                    image = pixels(color_type, depth)
                    trns = trns_of(color_type, depth, image) if with_trns else None
                    data, image, palette = png(color_type, depth, interlace, trns)
                    name = "t%d-%d%s%s" % (color_type, depth, "-trns" if with_trns else "", "-i" if interlace else "")
                    open(os.path.join(out, name + ".png"), "wb").write(data)
                    model, components, bits, samples, alpha = expected(color_type, depth, trns, image, palette)
                    open(os.path.join(out, name + ".samples"), "wb").write(samples)
                    if alpha and any(a != 255 for a in alpha):
                        open(os.path.join(out, name + ".alpha"), "wb").write(alpha)
                    if model == 7:
                        open(os.path.join(out, name + ".palette"), "wb").write(bytes(c for p in palette for c in p))
                    manifest.append("%s %d %d %d" % (name, model, components, bits))
                    # PIL decodes the same pixels at 8 bits.
                    decoded = Image.open(os.path.join(out, name + ".png"))
                    decoded.load()
                    if depth == 8 and trns is None:
                        assert decoded.tobytes() == bytes(s for row in image for p in row for s in p), name
    for name, density in (("phys72", 2835), ("phys10", 400)):
        open(os.path.join(out, name + ".png"), "wb").write(png(2, 8, 0, None, density)[0])
    open(os.path.join(out, "manifest.txt"), "w").write("\n".join(manifest) + "\n")


main()

#!/usr/bin/python3
"""Makes images.pdf for the image adapter's tests with pikepdf and PIL
(Debian packages python3-pikepdf, python3-pil, python3-numpy): one page of
300 x 200 points whose resources hold the image XObjects Im0, Im1, ... in the
order below, each painted into a 40-point square of a grid of six columns
(Im<i> at x = 5 + 50 (i % 6), y = 155 - 50 (i // 6)).

  every filter: Flate, ASCII85 before Flate, LZW (early change and late),
    RunLength, ASCIIHex, DCT (gray, RGB, CMYK with ColorTransform 0), JPX
  predictors: TIFF 2 and PNG 10 to 15 (15 mixing the row filters)
  CCITT: K < 0, K = 0 and K > 0 with BlackIs1, and K < 0 without (the fax
    strips of tests/data/ccitt, made by libtiff)
  JBIG2: two images over one JBIG2Globals stream holding a symbol
    dictionary that their text regions use (segments written as
    tests/data/jbig2/make_fixtures.py writes them)
  masks: a stencil mask with Decode [1 0], a stencil as Mask, a colour key,
    an SMask with a Matte; Decode arrays and an Intent

Samples are random with a fixed seed. Run from anywhere; writes beside this
script.
"""
import base64
import io
import os
import sys
import zlib

import numpy
import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(DATA, "jbig2"))
import make_fixtures as jbig2  # noqa: E402

RANDOM = numpy.random.default_rng(139)
W, H = 16, 12


def smooth(components, width=W, height=H):
    """A gradient with noise: compressible, and lossy coders keep it close."""
    y, x = numpy.mgrid[0:height, 0:width]
    planes = [(x * 13 + y * (7 + 5 * c) + c * 60) % 256 for c in range(components)]
    noise = RANDOM.integers(0, 24, size=(height, width, components))
    return numpy.clip(numpy.dstack(planes) + noise, 0, 255).astype(numpy.uint8)


def lzw(data, early=True):
    """LZW codes as the LZWDecode filter reads them, with a clear code first
    and an end code last."""
    table = {bytes([i]): i for i in range(256)}
    width, out_bits, word = 9, [], b""
    next_code = 258

    def emit(code):
        out_bits.append((code, width))

    emit(256)
    for byte in data:
        candidate = word + bytes([byte])
        if candidate in table:
            word = candidate
            continue
        emit(table[word])
        table[candidate] = next_code
        next_code += 1
        # The reader adds each entry one code later than the writer.
        if next_code + (1 if early else 0) > (1 << width) and width < 12:
            width += 1
        word = bytes([byte])
    if word:
        emit(table[word])
    emit(257)
    value, count, out = 0, 0, bytearray()
    for code, bits in out_bits:
        value = (value << bits) | code
        count += bits
        while count >= 8:
            count -= 8
            out.append((value >> count) & 0xFF)
    if count:
        out.append((value << (8 - count)) & 0xFF)
    return bytes(out)


def run_length(data):
    out = bytearray()
    for start in range(0, len(data), 100):
        chunk = data[start:start + 100]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out + b"\x80")


def png_predicted(pixels, predictor):
    """Rows behind their PNG filter tags; 15 cycles through the filters."""
    height, width, colors = pixels.shape
    rows = pixels.reshape(height, width * colors).astype(int)
    out = bytearray()
    for index, row in enumerate(rows):
        kind = (index % 5) if predictor == 15 else predictor - 10
        above = rows[index - 1] if index else numpy.zeros_like(row)
        left = numpy.concatenate([numpy.zeros(colors, int), row[:-colors]])
        upper_left = numpy.concatenate([numpy.zeros(colors, int), above[:-colors]])
        if kind == 0:
            filtered = row
        elif kind == 1:
            filtered = row - left
        elif kind == 2:
            filtered = row - above
        elif kind == 3:
            filtered = row - (left + above) // 2
        else:
            p = left + above - upper_left
            pa, pb, pc = abs(p - left), abs(p - above), abs(p - upper_left)
            paeth = numpy.where((pa <= pb) & (pa <= pc), left, numpy.where(pb <= pc, above, upper_left))
            filtered = row - paeth
        out += bytes([kind]) + bytes((filtered % 256).astype(numpy.uint8))
    return bytes(out)


def tiff_predicted(pixels):
    height, width, colors = pixels.shape
    rows = pixels.astype(int)
    diff = rows.copy()
    diff[:, 1:, :] = rows[:, 1:, :] - rows[:, :-1, :]
    return bytes((diff % 256).astype(numpy.uint8).reshape(-1))


def pil_bytes(pixels, mode, kind, **options):
    out = io.BytesIO()
    Image.fromarray(pixels.squeeze(), mode).save(out, kind, **options)
    return out.getvalue()


def pbm_size():
    with open(os.path.join(DATA, "ccitt", "text.pbm"), "rb") as pbm:
        fields = pbm.read(64).split()
    return int(fields[1]), int(fields[2])


class Builder:
    def __init__(self):
        self.pdf = pikepdf.new()
        self.images = []

    def add(self, data, width, height, bits, color_space=None, **entries):
        stream = pikepdf.Stream(self.pdf, data)
        stream.Type = Name.XObject
        stream.Subtype = Name.Image
        stream.Width = width
        stream.Height = height
        if color_space is not None:
            stream.ColorSpace = color_space
        if bits is not None:
            stream.BitsPerComponent = bits
        for key, value in entries.items():
            stream[Name("/" + key)] = value
        image = self.pdf.make_indirect(stream)
        self.images.append(image)
        return image

    def save(self, path):
        page = self.pdf.add_blank_page(page_size=(300, 200))
        page.Resources = Dictionary(XObject=Dictionary({"/Im%d" % i: im for i, im in enumerate(self.images)}))
        page.Contents = self.pdf.make_stream(b"".join(
            b"q 40 0 0 40 %d %d cm /Im%d Do Q\n" % (5 + 50 * (i % 6), 155 - 50 * (i // 6), i)
            for i in range(len(self.images))))
        self.pdf.save(path, static_id=True, compress_streams=False,
                      object_stream_mode=pikepdf.ObjectStreamMode.disable)


def make():
    b = Builder()
    gray, rgb, cmyk = Name.DeviceGray, Name.DeviceRGB, Name.DeviceCMYK
    pixels1, pixels3, pixels4 = smooth(1), smooth(3), smooth(4)
    raw1, raw3 = pixels1.tobytes(), pixels3.tobytes()
    flate = Name.FlateDecode

    # Every filter.
    b.add(zlib.compress(raw3), W, H, 8, rgb, Filter=flate)
    b.add(base64.a85encode(zlib.compress(raw1)) + b"~>", W, H, 8, gray, Filter=Array([Name.ASCII85Decode, flate]))
    b.add(lzw(raw3), W, H, 8, rgb, Filter=Name.LZWDecode)
    b.add(lzw(raw1, early=False), W, H, 8, gray, Filter=Name.LZWDecode, DecodeParms=Dictionary(EarlyChange=0))
    b.add(run_length(raw3), W, H, 8, rgb, Filter=Name.RunLengthDecode)
    b.add(raw1.hex().encode() + b">", W, H, 8, gray, Filter=Name.ASCIIHexDecode)
    b.add(pil_bytes(pixels1, "L", "JPEG", quality=90), W, H, 8, gray, Filter=Name.DCTDecode)
    b.add(pil_bytes(pixels3, "RGB", "JPEG", quality=90), W, H, 8, rgb, Filter=Name.DCTDecode)
    b.add(pil_bytes(pixels4, "CMYK", "JPEG", quality=90), W, H, 8, cmyk, Filter=Name.DCTDecode,
          DecodeParms=Dictionary(ColorTransform=0), Decode=Array([1, 0, 1, 0, 1, 0, 1, 0]))
    b.add(pil_bytes(pixels3, "RGB", "JPEG2000", irreversible=False), W, H, None, None, Filter=Name.JPXDecode)

    # Predictors.
    b.add(zlib.compress(tiff_predicted(pixels3)), W, H, 8, rgb, Filter=flate,
          DecodeParms=Dictionary(Predictor=2, Colors=3, Columns=W))
    for predictor in range(10, 16):
        b.add(zlib.compress(png_predicted(pixels3, predictor)), W, H, 8, rgb, Filter=flate,
              DecodeParms=Dictionary(Predictor=predictor, Colors=3, Columns=W))

    # CCITT.
    width, height = pbm_size()
    for name, k, black in (("g4.bin", -1, True), ("g3-1d.bin", 0, True), ("g3-2d.bin", 1, True),
                           ("g4.bin", -1, False)):
        with open(os.path.join(DATA, "ccitt", name), "rb") as fax:
            parms = Dictionary(K=k, Columns=width, Rows=height)
            if black:
                parms.BlackIs1 = True
            b.add(fax.read(), width, height, 1, gray, Filter=Name.CCITTFaxDecode, DecodeParms=parms)

    # JBIG2 over shared globals: the one-symbol dictionary, and text regions
    # of a few instances that refer to it.
    globals_stream = b.pdf.make_indirect(pikepdf.Stream(b.pdf, jbig2.one_symbol_dictionary()))
    for instances in (3, 7):
        page = jbig2.page_information(64, 64) + jbig2.text_region(instances, False)
        b.add(page, 64, 64, 1, gray, Filter=Name.JBIG2Decode, DecodeParms=Dictionary(JBIG2Globals=globals_stream))

    # Masks, Decode and Intent.
    bits = RANDOM.integers(0, 256, size=2 * H, dtype=numpy.uint8).tobytes()
    b.add(bits, W, H, None, None, ImageMask=True, Decode=Array([1, 0]))
    stencil = b.pdf.make_indirect(pikepdf.Stream(b.pdf, bits, Type=Name.XObject, Subtype=Name.Image, Width=W,
                                                 Height=H, ImageMask=True))
    b.add(zlib.compress(raw3), W, H, 8, rgb, Filter=flate, Mask=stencil)
    b.add(zlib.compress(raw3), W, H, 8, rgb, Filter=flate, Mask=Array([0, 120, 40, 160, 0, 255]))
    alpha = b.pdf.make_indirect(pikepdf.Stream(b.pdf, zlib.compress(smooth(1)[::-1].tobytes()),
                                               Type=Name.XObject, Subtype=Name.Image, Width=W, Height=H,
                                               ColorSpace=gray, BitsPerComponent=8, Filter=flate,
                                               Matte=Array([1, 1, 1])))
    b.add(zlib.compress(raw3), W, H, 8, rgb, Filter=flate, SMask=alpha)
    b.add(zlib.compress(raw3), W, H, 8, rgb, Filter=flate, Decode=Array([1, 0, 0, 1, 0.25, 0.75]),
          Intent=Name.Perceptual)
    b.save(os.path.join(HERE, "images.pdf"))


if __name__ == "__main__":
    make()

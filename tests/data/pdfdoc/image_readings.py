#!/usr/bin/python3
"""Prints what pikepdf (Debian package python3-pikepdf) reads of each image
XObject of a page's resources, one line per image in the order of its name
(Im0, Im1, ...), as the image adapter's tests describe the adapters:

  Im<i> image <width> <height> <bits> <interpolate> | <compression> |
        <decode> | <intent> | <mask>
  Im<i> mask <width> <height> <inverted> | <compression>

compression: the last filter that is an image compression after the filters
before it, with its DecodeParms entries or their defaults ("none" when the
last filter is no image compression): dct <transform>, flate or lzw
<predictor> <colors> <bits> <columns> <early change>, ccitt <k> <flags>
<columns>, jbig2 <globals>, jpx. decode: n pairs for the n components, an
element not there reading 0, or "-". mask: smask <matte or ->, stencil,
keys <min max ...>, or "-".

Usage: image_readings.py FILE [PAGE]
"""
import sys

import pikepdf
from pikepdf import Name

IMAGE_FILTERS = {"/DCTDecode": "dct", "/FlateDecode": "flate", "/LZWDecode": "lzw",
                 "/CCITTFaxDecode": "ccitt", "/JBIG2Decode": "jbig2", "/JPXDecode": "jpx"}


def number(value):
    return "%.12g" % float(value)


def entry(parms, key, default):
    return parms.get(Name("/" + key), default) if parms is not None else default


def compression(image):
    pairs = pikepdf.PdfImage(image).filter_decodeparms
    if not pairs:
        return "none"
    name, parms = pairs[-1]
    kind = IMAGE_FILTERS.get(str(name))
    if kind is None:
        return "none"
    parms = parms if isinstance(parms, pikepdf.Dictionary) else None
    if kind == "dct":
        return "dct %d" % int(entry(parms, "ColorTransform", 1))
    if kind in ("flate", "lzw"):
        early = 1 if int(entry(parms, "EarlyChange", 1)) == 1 else 0
        return "%s %d %d %d %d %d" % (kind, int(entry(parms, "Predictor", 1)), int(entry(parms, "Colors", 1)),
                                      int(entry(parms, "BitsPerComponent", 8)), int(entry(parms, "Columns", 1)),
                                      early)
    if kind == "ccitt":
        flags = (1 if bool(entry(parms, "EndOfLine", False)) else 0) | \
                (2 if bool(entry(parms, "EncodedByteAlign", False)) else 0) | \
                (4 if bool(entry(parms, "EndOfBlock", True)) else 0) | \
                (8 if bool(entry(parms, "BlackIs1", False)) else 0)
        return "ccitt %d %d %d" % (int(entry(parms, "K", 0)), flags, int(entry(parms, "Columns", 1728)))
    if kind == "jbig2":
        return "jbig2 %s" % ("globals" if entry(parms, "JBIG2Globals", None) is not None else "-")
    return "jpx"


def is_jpx(image):
    return image.get(Name.Filter) == Name.JPXDecode


def components(image):
    space = image.get(Name.ColorSpace)
    if space is None:
        # JPX data describe their own space.
        return 3 if is_jpx(image) else 1
    if not isinstance(space, pikepdf.Array):
        return {"/DeviceGray": 1, "/DeviceRGB": 3, "/DeviceCMYK": 4}[str(space)]
    family = str(space[0])
    if family == "/ICCBased":
        return int(space[1].get(Name.N, 3))
    if family in ("/CalRGB", "/Lab"):
        return 3
    if family == "/DeviceN":
        return len(space[1])
    return 1


def decode(image, count):
    values = image.get(Name.Decode)
    if values is None:
        return "-"
    values = list(values) + [0] * max(0, 2 * count - len(values))
    return " ".join(number(v) for v in values[:2 * count])


def mask(image):
    soft = image.get(Name.SMask)
    if soft is not None:
        matte = soft.get(Name.Matte)
        return "smask " + (" ".join(number(v) for v in matte) if isinstance(matte, pikepdf.Array) else "-")
    stencil = image.get(Name.Mask)
    if isinstance(stencil, pikepdf.Stream):
        return "stencil"
    if isinstance(stencil, pikepdf.Array):
        return "keys " + " ".join(str(int(v)) for v in stencil)
    return "-"


def describe(name, image):
    width, height = int(image.Width), int(image.Height)
    if bool(image.get(Name.ImageMask, False)):
        values = image.get(Name.Decode)
        inverted = values is not None and float(values[0]) > (float(values[1]) if len(values) > 1 else 0)
        return "%s mask %d %d %d | %s" % (name, width, height, inverted, compression(image))
    # JPX data without the entry carry their own.
    bits = pikepdf.PdfImage(image).bits_per_component
    intent = image.get(Name.Intent)
    return "%s image %d %d %d %d | %s | %s | %s | %s" % (
        name, width, height, bits, bool(image.get(Name.Interpolate, False)), compression(image),
        decode(image, components(image)), str(intent)[1:] if intent is not None else "-", mask(image))


def main():
    pdf = pikepdf.open(sys.argv[1])
    page = pdf.pages[int(sys.argv[2]) - 1 if len(sys.argv) > 2 else 0]
    xobjects = page.Resources.XObject
    names = sorted(xobjects.keys(), key=lambda key: int(key[3:]))
    for key in names:
        print(describe(key[1:], xobjects[key]))


if __name__ == "__main__":
    main()

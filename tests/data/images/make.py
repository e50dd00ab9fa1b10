#!/usr/bin/python3
"""Makes the image files of the image tests.

Usage: make.py    (needs the Debian packages python3-pikepdf, python3-pil,
                   python3-numpy and img2pdf; the outputs are committed)

images.pdf has one page whose resources hold one image XObject per case:
every colour family (DeviceGray at 1, 2, 4, 8 and 16 bits, DeviceRGB at 8
and 16, DeviceCMYK, Indexed at 1, 2, 4 and 8 bits, CalGray, CalRGB, Lab,
ICC-based, Separation, DeviceN), decode arrays that reverse every pair or
only some, a colour-key mask, a stencil mask and a soft mask with a matte
colour, stored uncompressed or with Flate. png.pdf is img2pdf's page of a
PNG file, its samples stored with PNG predictors. Samples are random with a
fixed seed.
"""
import io
import os
import subprocess
import zlib

import numpy
import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
RANDOM = numpy.random.default_rng(12)
SRGB = "/usr/share/color/icc/ghostscript/srgb.icc"


def samples(width, height, components, bits):
    """Random rows of packed samples, each row padded to whole bytes."""
    row = (width * components * bits + 7) // 8
    return RANDOM.integers(0, 256, size=row * height, dtype=numpy.uint8).tobytes()


def image(pdf, width, height, bits, color_space, flate=False, **entries):
    data = samples(width, height, 1 if entries.get("ImageMask") else components(color_space), bits)
    stream = pikepdf.Stream(pdf, zlib.compress(data) if flate else data)
    stream.Type = Name.XObject
    stream.Subtype = Name.Image
    stream.Width = width
    stream.Height = height
    stream.BitsPerComponent = bits
    if isinstance(color_space, Array):
        # Numbered, as a writer shares them: one colour space per definition.
        stream.ColorSpace = pdf.make_indirect(color_space)
    elif color_space is not None:
        stream.ColorSpace = color_space
    if flate:
        stream.Filter = Name.FlateDecode
    for key, value in entries.items():
        stream[Name("/" + key)] = value
    return pdf.make_indirect(stream)


def components(color_space):
    if isinstance(color_space, Name):
        return {"/DeviceGray": 1, "/DeviceRGB": 3, "/DeviceCMYK": 4}[str(color_space)]
    family = str(color_space[0])
    if family in ("/Indexed", "/Separation", "/CalGray"):
        return 1
    if family in ("/CalRGB", "/Lab"):
        return 3
    if family == "/ICCBased":
        return int(color_space[1].N)
    return len(color_space[1])


def make_images():
    pdf = pikepdf.new()
    palette = RANDOM.integers(0, 256, size=3 * 256, dtype=numpy.uint8).tobytes()
    tint = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0.2, 0.9, 0.1, 0.3], N=1)
    profile = pikepdf.Stream(pdf, open(SRGB, "rb").read())
    profile.N = 3
    gray, rgb, cmyk = Name.DeviceGray, Name.DeviceRGB, Name.DeviceCMYK
    white = Array([0.9505, 1.0, 1.089])
    soft_mask = image(pdf, 7, 5, 8, gray, Matte=Array([0.25, 0.5, 0.75]))
    images = [
        image(pdf, 13, 5, 1, gray),
        image(pdf, 13, 5, 2, gray, flate=True),
        image(pdf, 13, 5, 4, gray),
        image(pdf, 13, 5, 8, gray, flate=True),
        image(pdf, 13, 5, 16, gray),
        image(pdf, 7, 5, 8, rgb, flate=True),
        image(pdf, 7, 5, 16, rgb),
        image(pdf, 7, 5, 8, cmyk),
        image(pdf, 13, 5, 1, Array([Name.Indexed, rgb, 1, pikepdf.String(palette[:6])])),
        image(pdf, 13, 5, 2, Array([Name.Indexed, rgb, 3, pikepdf.String(palette[:12])])),
        image(pdf, 13, 5, 4, Array([Name.Indexed, rgb, 15, pikepdf.String(palette[:48])])),
        image(pdf, 13, 5, 8, Array([Name.Indexed, rgb, 255, pikepdf.String(palette)])),
        image(pdf, 7, 5, 8, Array([Name.CalGray, Dictionary(WhitePoint=white, Gamma=2.2)])),
        image(pdf, 7, 5, 8, Array([Name.CalRGB, Dictionary(WhitePoint=white)])),
        image(pdf, 7, 5, 8, Array([Name.Lab, Dictionary(WhitePoint=white, Range=[-100, 100, -100, 100])])),
        image(pdf, 7, 5, 16, Array([Name.Lab, Dictionary(WhitePoint=white, Range=[-128, 127, -128, 127])])),
        image(pdf, 7, 5, 8, Array([Name.ICCBased, pdf.make_indirect(profile)])),
        image(pdf, 7, 5, 8, Array([Name.Separation, Name.Spot, cmyk, tint])),
        image(pdf, 7, 5, 8, Array([Name.DeviceN, Array([Name.Cyan, Name.Spot]), cmyk, tint])),
        # Decode arrays: every pair reversed, some pairs reversed, other maps.
        image(pdf, 13, 5, 1, gray, Decode=Array([1, 0])),
        image(pdf, 7, 5, 8, rgb, Decode=Array([1, 0, 1, 0, 1, 0])),
        image(pdf, 7, 5, 8, rgb, Decode=Array([0, 1, 1, 0, 0, 1])),
        image(pdf, 7, 5, 4, rgb, Decode=Array([1, 0, 0, 1, 0.25, 0.75])),
        image(pdf, 7, 5, 16, gray, Decode=Array([0.2, 0.9])),
        image(pdf, 13, 5, 4, Array([Name.Indexed, rgb, 15, pikepdf.String(palette[:48])]), Decode=Array([15, 0])),
        image(pdf, 7, 5, 8, Array([Name.Lab, Dictionary(WhitePoint=white)]), Decode=Array([100, 0, -100, 100, 100, -100])),
        # Masks.
        image(pdf, 7, 5, 8, rgb, Mask=Array([0, 127, 64, 255, 0, 200])),
        image(pdf, 13, 5, 1, None, ImageMask=True),
        image(pdf, 13, 5, 1, None, ImageMask=True, Decode=Array([1, 0])),
        image(pdf, 7, 5, 8, rgb, SMask=soft_mask),
        soft_mask,
    ]
    page = pdf.add_blank_page(page_size=(100, 100))
    page.Resources = Dictionary(XObject=Dictionary({"/Im%d" % i: im for i, im in enumerate(images)}))
    page.Contents = pdf.make_stream(b"".join(b"q 3 0 0 3 %d %d cm /Im%d Do Q\n" % (i % 10 * 9, i // 10 * 9, i)
                                             for i in range(len(images))))
    pdf.save(os.path.join(HERE, "images.pdf"), static_id=True, compress_streams=False,
             object_stream_mode=pikepdf.ObjectStreamMode.disable)


def make_png():
    pixels = RANDOM.integers(0, 256, size=(9, 11, 3), dtype=numpy.uint8)
    png = io.BytesIO()
    Image.fromarray(pixels, "RGB").save(png, "PNG")
    with open(os.path.join(HERE, "png.pdf"), "wb") as out:
        out.write(subprocess.run(["img2pdf", "--nodate", "-"], input=png.getvalue(), check=True,
                                 capture_output=True).stdout)


if __name__ == "__main__":
    make_images()
    make_png()

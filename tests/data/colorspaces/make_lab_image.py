#!/usr/bin/python3
"""Writes a PDF file with pikepdf (python3-pikepdf) of two 16 x 16 point
pages, each filled by a 16 x 16 Lab image of 8 bits per component with the
default Range: page 1 relative to D65 white, page 2 to D50, the same samples
(L* rising by row, a* and b* a few tens round grey by column). Prints, for
each pixel inside the sRGB gamut, the sRGB bytes the CIE formulas give:
Lab to XYZ with the image's white point, Bradford adaptation to D50, and
sRGB's D50-adapted matrix and curve:
  P page x y r g b       (x, y from the top left; r, g, b unrounded)
Usage: make_lab_image.py OUT."""

import sys

import numpy
import pikepdf
from pikepdf import Array, Dictionary, Name

SIDE = 16
D50 = numpy.array([0.9642, 1, 0.8249])
WHITES = (numpy.array([0.9505, 1, 1.089]), D50)
BRADFORD = numpy.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])
SRGB_D50 = numpy.array([[3.1338561, -1.6168667, -0.4906146], [-0.9787684, 1.9161415, 0.0334540],
                        [0.0719453, -0.2289914, 1.4052427]])


def sample(x, y):
    return 80 + 9 * y, 104 + 3 * x, 150 - 3 * x - 2 * y


def srgb(lab_bytes, white):
    """The sRGB bytes of Lab samples under the default Range; None outside
    the gamut."""
    l, a, b = lab_bytes[0] * 100 / 255, lab_bytes[1] * 200 / 255 - 100, lab_bytes[2] * 200 / 255 - 100
    fy = (l + 16) / 116
    xyz = numpy.array([w * (f ** 3 if f ** 3 > 216 / 24389 else (116 * f - 16) * 27 / 24389)
                       for f, w in ((fy + a / 500, white[0]), (fy, white[1]), (fy - b / 200, white[2]))])
    scale = (BRADFORD @ D50) / (BRADFORD @ white)
    linear = SRGB_D50 @ (numpy.linalg.inv(BRADFORD) @ (scale * (BRADFORD @ xyz)))
    if linear.min() < 0 or linear.max() > 1:
        return None
    return ['%.2f' % (255 * (12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055)) for v in linear]


def main():
    pdf = pikepdf.new()
    data = bytes(v for y in range(SIDE) for x in range(SIDE) for v in sample(x, y))
    for page, white in enumerate(WHITES, 1):
        image = pdf.make_stream(data, Type=Name.XObject, Subtype=Name.Image, Width=SIDE, Height=SIDE,
                                BitsPerComponent=8,
                                ColorSpace=Array([Name.Lab, Dictionary(WhitePoint=[float(w) for w in white])]))
        pdf.add_blank_page(page_size=(SIDE, SIDE))
        pdf.pages[-1].Resources = Dictionary(XObject=Dictionary(Im=image))
        pdf.pages[-1].Contents = pdf.make_stream(b"q %d 0 0 %d 0 0 cm /Im Do Q" % (SIDE, SIDE))
        for y in range(SIDE):
            for x in range(SIDE):
                rgb = srgb(sample(x, y), white)
                if rgb is not None:
                    print('P', page, x, y, *rgb)
    pdf.save(sys.argv[1], static_id=True)


main()

#!/usr/bin/python3
"""Makes content.pdf: pages of optional content and inline images that the
adapter's interpreter and extractor are compared on with mupdf (needs
python3-pikepdf and cjpeg of libjpeg-turbo-progs; the output is committed):

  1  optional content: a square in a hidden group nested at depth 25 under
     BMC, a BMC inside a hidden /OC sequence followed by more of that
     sequence, a form whose OC entry names the hidden group, and visible
     squares after each;
  2  inline images: unfiltered, one each encoded with AHx, A85, Fl, RL,
     LZW and DCT, and stencil masks unfiltered and in CCF (K -1).

Unfiltered samples holding "EI" are left to the unit tests: the peers that
read every file of the tests end them at the first EI.

    make_content.py OUTPUT.pdf
"""

import base64
import subprocess
import sys
import zlib

import pikepdf

SQUARE = b"0 0 20 20 re f\n"


def at(x, y, body):
    return b"q 1 0 0 1 %d %d cm " % (x, y) + body + b" Q\n"


def lzw(data):
    """LZW with early change, 9-bit codes only (data of a few bytes)."""
    codes = [256] + list(data) + [257]
    bits = "".join(format(code, "09b") for code in codes)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def run_length(data):
    return bytes([len(data) - 1]) + data + b"\x80"


def jpeg(width, height, gray):
    pgm = b"P5 %d %d 255\n" % (width, height) + gray
    return subprocess.run(["cjpeg", "-quality", "95", "-grayscale"], input=pgm, capture_output=True,
                          check=True).stdout


def ccitt_white_row():
    """One all-white row of 8 pixels in Group 4: vertical mode 0 (1), then
    EOFB."""
    return bytes([0x80, 0x08, 0x00, 0x80])


def inline(entries, data, x, y):
    return at(x, y, b"20 0 0 20 0 0 cm BI /W 4 /H 4 /BPC 8 /CS /G " + entries + b" ID " + data + b"\nEI")


def main():
    pdf = pikepdf.new()
    hidden = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.OCG, Name="hidden"))
    pdf.Root.OCProperties = pikepdf.Dictionary(OCGs=pikepdf.Array([hidden]),
                                               D=pikepdf.Dictionary(OFF=pikepdf.Array([hidden])))
    form = pdf.make_stream(SQUARE, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Form,
                           BBox=pikepdf.Array([0, 0, 20, 20]), OC=hidden)
    resources = pikepdf.Dictionary(Properties=pikepdf.Dictionary(oc=hidden),
                                   XObject=pikepdf.Dictionary(Off=form))
    content = (b"/X BMC " * 24 + b"/OC /oc BDC " + at(10, 10, SQUARE) + b"EMC " * 25 + at(40, 10, SQUARE)
               + b"/OC /oc BDC /X BMC EMC " + at(10, 40, SQUARE) + b"EMC " + at(40, 40, SQUARE)
               + at(10, 70, b"/Off Do") + at(40, 70, SQUARE))
    page = pdf.add_blank_page(page_size=(200, 200))
    page.obj.Resources = resources
    page.obj.Contents = pdf.make_stream(content)

    samples = bytes(range(0, 256, 16))
    images = [
        (b"", samples),
        (b"/F /AHx", samples.hex().encode() + b">"),
        (b"/F /A85", base64.a85encode(samples) + b"~>"),
        (b"/F /Fl", zlib.compress(samples)),
        (b"/F /RL", run_length(samples)),
        (b"/F /LZW", lzw(samples)),
        (b"/F /DCT", jpeg(4, 4, samples)),
    ]
    content = b"".join(inline(entries, data, 10 + 30 * (i % 5), 10 + 30 * (i // 5))
                       for i, (entries, data) in enumerate(images))
    content += at(10, 100, b"0 0 1 rg 20 0 0 20 0 0 cm BI /W 8 /H 1 /IM true ID \xf0\nEI")
    content += at(40, 100, b"20 0 0 20 0 0 cm BI /W 8 /H 1 /IM true /F /CCF /DP << /K -1 /Columns 8 >> ID "
                  + ccitt_white_row() + b"\nEI")
    page = pdf.add_blank_page(page_size=(200, 200))
    page.obj.Contents = pdf.make_stream(content)
    pdf.save(sys.argv[1], static_id=True)


if __name__ == "__main__":
    main()

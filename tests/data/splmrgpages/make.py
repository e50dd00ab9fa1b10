#!/usr/bin/python3
"""Makes the files of the page-copy tests of the split/merge copier.

Usage: make.py            (needs the Debian package python3-pikepdf; the
                           outputs are committed)

  rotate.pdf       pages with /Rotate 2147483647, 2147483610, -90, 45, 270
  bignumber.pdf    one page whose content stream is object 8388607, the
                   highest number a file may use
  attachment.pdf   PDF/A-3B: page 1 holds a file attachment, page 2 only a
                   link
  group.pdf        PDF/A-2B with the output intent of
                   ../splmrg/pdfa_rgb.pdf: page 1 a constant alpha of
                   0.5 under a group /I true /K true without /CS, page 2 an
                   image with a soft mask, page 3 a blend-mode array, page 4
                   nothing transparent
"""
import os
import zlib

import pikepdf
from pikepdf import Array, Dictionary, Name, String

HERE = os.path.dirname(os.path.abspath(__file__))
SQUARE = b"0 0 1 rg 20 20 100 100 re f\n"


def page(pdf, content, **entries):
    result = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 200, 200]),
                                     Contents=pdf.make_stream(content), **entries))
    pdf.pages.append(result)
    return pdf.pages[-1]


def claim(pdf, part):
    with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
        meta["pdfaid:part"] = str(part)
        meta["pdfaid:conformance"] = "B"


def rotate():
    pdf = pikepdf.new()
    for value in (2147483647, 2147483610, -90, 45, 270):
        page(pdf, SQUARE, Rotate=value)
    pdf.save(os.path.join(HERE, "rotate.pdf"), static_id=True)


def bignumber():
    content = SQUARE
    objects = [
        (1, b"<< /Type /Catalog /Pages 2 0 R >>"),
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 8388607 0 R >>"),
        (8388607, b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream"),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for number, body in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 4\n0000000000 65535 f \n"
    for number in (1, 2, 3):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"8388607 1\n%010d 00000 n \n" % offsets[8388607]
    out += b"trailer\n<< /Size 8388608 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    with open(os.path.join(HERE, "bignumber.pdf"), "wb") as file:
        file.write(out)


def attachment():
    pdf = pikepdf.new()
    claim(pdf, 3)
    first = page(pdf, SQUARE)
    embedded = pdf.make_stream(b"attached", Type=Name.EmbeddedFile)
    spec = Dictionary(Type=Name.Filespec, F=String("a.txt"), UF=String("a.txt"),
                      EF=Dictionary(F=embedded))
    first.Annots = Array([pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.FileAttachment, Rect=Array([10, 10, 30, 30]), FS=spec))])
    second = page(pdf, SQUARE)
    second.Annots = Array([pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Link, Rect=Array([10, 10, 30, 30]), Border=Array([0, 0, 0])))])
    pdf.save(os.path.join(HERE, "attachment.pdf"), static_id=True)


def group():
    source = pikepdf.open(os.path.join(HERE, "..", "splmrg", "pdfa_rgb.pdf"))
    pdf = pikepdf.new()
    claim(pdf, 2)
    pdf.Root.OutputIntents = Array([pdf.copy_foreign(source.make_indirect(source.Root.OutputIntents[0]))])
    alpha = Dictionary(ExtGState=Dictionary(A=Dictionary(Type=Name.ExtGState, ca=0.5)))
    page(pdf, b"/A gs " + SQUARE, Resources=alpha,
         Group=Dictionary(S=Name.Transparency, I=True, K=True))
    mask = pdf.make_stream(bytes(range(0, 256, 16)) * 16, Type=Name.XObject, Subtype=Name.Image,
                           Width=16, Height=16, ColorSpace=Name.DeviceGray, BitsPerComponent=8)
    image = pdf.make_stream(b"\x80\x20\x20" * 256, Type=Name.XObject, Subtype=Name.Image, Width=16,
                            Height=16, ColorSpace=Name.DeviceRGB, BitsPerComponent=8, SMask=mask)
    page(pdf, b"q 100 0 0 100 20 20 cm /I Do Q\n",
         Resources=Dictionary(XObject=Dictionary(I=image)))
    blend = Dictionary(ExtGState=Dictionary(B=Dictionary(Type=Name.ExtGState,
                                                         BM=Array([Name.Multiply, Name.Normal]))))
    page(pdf, b"/B gs " + SQUARE, Resources=blend)
    page(pdf, SQUARE)
    pdf.save(os.path.join(HERE, "group.pdf"), static_id=True)


if __name__ == "__main__":
    rotate()
    bignumber()
    attachment()
    group()

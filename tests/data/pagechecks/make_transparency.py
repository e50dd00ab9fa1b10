#!/usr/bin/python3
"""Makes transparency.pdf: pairs of pages of 60 x 60 points, one page using
one cause of transparency and its twin drawn alike without it, and
transparency.txt, one line per pair: the page of the cause, its verdict (1
transparent, 0 not), the page of the twin, its verdict, and the cause. Every cause is drawn, so the two pages of a pair render differently.
The last two pairs are written by others: the first cause as cairo writes it
(pdftocairo), with the first twin; and a 50 % shape over another as
LibreOffice writer exports lo-shape.fodt, with the same shape opaque (but
listing, as every page of the file, the translucent graphics state). Needs
python3-pikepdf, python3-pil, libopenjp2-tools (opj_compress), poppler-utils
(pdftocairo) and libreoffice-writer-nogui.

Usage: make_transparency.py   (writes beside itself)
"""
import io
import os
import subprocess
import tempfile

import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name, Stream

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
rows = []

BACKDROP = b'0.8 0.3 0.5 rg 5 5 40 40 re f '
MODES = ['Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'ColorDodge', 'ColorBurn', 'HardLight',
         'SoftLight', 'Difference', 'Exclusion', 'Hue', 'Saturation', 'Color', 'Luminosity']


def page(content, resources=None, annots=None):
    dictionary = Dictionary(Type=Name.Page, MediaBox=[0, 0, 60, 60],
                            Resources=resources if resources is not None else Dictionary(),
                            Contents=pdf.make_stream(content))
    if annots is not None:
        dictionary.Annots = annots
    pdf.pages.append(pikepdf.Page(dictionary))
    return len(pdf.pages)


def pair(name, verdict, cause, twin):
    """cause and twin: (content, resources, annots) of the two pages."""
    rows.append((page(*cause), verdict, page(*twin), 0, name))


def state_pair(name, entries, content=BACKDROP + b'/G gs 0.3 0.6 0.4 rg 15 15 40 40 re f'):
    pair(name, 1, (content, Dictionary(ExtGState=Dictionary(G=Dictionary(entries)))),
         (content, Dictionary(ExtGState=Dictionary(G=Dictionary()))))


def image(samples, width, height, bits, colorspace=Name.DeviceGray, **entries):
    stream = Stream(pdf, samples)
    stream.Type, stream.Subtype = Name.XObject, Name.Image
    stream.Width, stream.Height, stream.BitsPerComponent, stream.ColorSpace = width, height, bits, colorspace
    for key, value in entries.items():
        stream[Name('/' + key)] = value
    return pdf.make_indirect(stream)


def image_pair(name, verdict, mask_samples, bits):
    content = BACKDROP + b'q 40 0 0 40 15 15 cm /Im Do Q'
    red = b'\x20\x90\x40' * 4
    masked = image(red, 2, 2, 8, Name.DeviceRGB, SMask=image(mask_samples, 2, 2, bits))
    plain = image(red, 2, 2, 8, Name.DeviceRGB)
    pair(name, verdict, (content, Dictionary(XObject=Dictionary(Im=masked))),
         (content, Dictionary(XObject=Dictionary(Im=plain))))


state_pair('fill alpha 0.5', {'/ca': 0.5})
state_pair('stroke alpha 0.5', {'/CA': 0.5}, BACKDROP + b'/G gs 0.3 0.6 0.4 RG 8 w 10 10 m 50 50 l S')
for mode in MODES:
    state_pair('blend mode ' + mode, {'/BM': Name('/' + mode)})
group = pdf.make_indirect(Stream(pdf, b'0.5 g 0 0 60 60 re f'))
group.Type, group.Subtype, group.BBox = Name.XObject, Name.Form, [0, 0, 60, 60]
group.Group = Dictionary(S=Name.Transparency, CS=Name.DeviceGray)
state_pair('soft mask in a graphics state', {'/SMask': Dictionary(S=Name.Luminosity, G=group)})

image_pair('8-bit soft mask with partial values', 1, b'\x00\x80\xff\x40', 8)
image_pair('8-bit soft mask of 0 and 255', 0, b'\x00\xff\xff\x00', 8)
image_pair('16-bit soft mask with partial values', 1, b'\x00\x00\x80\x00\xff\xff\x40\x00', 16)
image_pair('16-bit soft mask of 0 and 65535', 1, b'\x00\x00\xff\xff\xff\xff\x00\x00', 16)

# JPEG 2000 data with their own alpha channel.
with tempfile.TemporaryDirectory() as work:
    picture = Image.new('RGBA', (32, 32), (40, 150, 60, 255))
    for x in range(32):
        for y in range(16):
            picture.putpixel((x, y), (40, 150, 60, 60))
    picture.save(os.path.join(work, 'alpha.png'))
    subprocess.run(['opj_compress', '-n', '2', '-i', os.path.join(work, 'alpha.png'), '-o',
                    os.path.join(work, 'alpha.jp2')],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(work, 'alpha.jp2'), 'rb') as f:
        jp2 = f.read()
content = BACKDROP + b'q 40 0 0 40 15 15 cm /Im Do Q'
jpx = Stream(pdf, jp2)
jpx.Type, jpx.Subtype, jpx.Filter, jpx.SMaskInData = Name.XObject, Name.Image, Name.JPXDecode, 1
jpx.Width, jpx.Height = 32, 32
opaque = image(b'\x28\x96\x3c' * 1024, 32, 32, 8, Name.DeviceRGB)
pair('JPEG 2000 with SMaskInData', 1, (content, Dictionary(XObject=Dictionary(Im=pdf.make_indirect(jpx)))),
     (content, Dictionary(XObject=Dictionary(Im=opaque))))


def form(resources, content=b'/G gs 0.3 0.6 0.4 rg 0 0 20 20 re f'):
    stream = pdf.make_indirect(Stream(pdf, content))
    stream.Type, stream.Subtype, stream.BBox, stream.Resources = Name.XObject, Name.Form, [0, 0, 20, 20], resources
    return stream


def annotations(appearance):
    return Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=rect, F=4,
                                               AP=Dictionary(N=appearance)))
                  for rect in ([10, 10, 30, 30], [30, 30, 50, 50])])


translucent = form(Dictionary(ExtGState=Dictionary(G=Dictionary(ca=0.5))))
solid = form(Dictionary(ExtGState=Dictionary(G=Dictionary())))
pair('translucent form shared by two annotations', 1, (BACKDROP, None, annotations(translucent)),
     (BACKDROP, None, annotations(solid)))

pdf.save(os.path.join(here, 'transparency.pdf'), static_id=True)

# The first cause again, as cairo writes it: its own page after the others,
# whose twin is the first twin.
with tempfile.TemporaryDirectory() as work:
    single = pikepdf.new()
    single.pages.append(pdf.pages[0])
    single.save(os.path.join(work, 'alpha.pdf'))
    subprocess.run(['pdftocairo', '-pdf', os.path.join(work, 'alpha.pdf'), os.path.join(work, 'cairo.pdf')],
                   check=True)
    subprocess.run(['soffice', '-env:UserInstallation=file://' + work + '/profile', '--headless', '--convert-to',
                    'pdf', '--outdir', work, os.path.join(here, 'lo-shape.fodt')],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with pikepdf.open(os.path.join(here, 'transparency.pdf'), allow_overwriting_input=True) as whole, \
            pikepdf.open(os.path.join(work, 'cairo.pdf')) as cairo, \
            pikepdf.open(os.path.join(work, 'lo-shape.pdf')) as writer:
        whole.pages.append(cairo.pages[0])
        rows.append((len(whole.pages), 1, rows[0][2], 0, 'fill alpha 0.5 written by cairo'))
        whole.pages.extend(writer.pages)
        rows.append((len(whole.pages) - 1, 1, len(whole.pages), 1, '50 % shape written by LibreOffice'))
        whole.save(os.path.join(here, 'transparency.pdf'), static_id=True)

with open(os.path.join(here, 'transparency.txt'), 'w') as out:
    for cause, verdict, twin, twin_verdict, name in rows:
        out.write('%d %d %d %d %s\n' % (cause, verdict, twin, twin_verdict, name))

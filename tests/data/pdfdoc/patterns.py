#!/usr/bin/python3
"""Patterns and soft masks, made and read back with pikepdf.

  patterns.py make FILE    writes FILE: coloured and uncoloured tiling
                           patterns of each TilingType, with and without
                           Matrix and Resources, one without TilingType and
                           one of TilingType 4, shading patterns over axial
                           and radial shadings (one with a Matrix), and the
                           dictionaries no pattern can be made of (no
                           PatternType, PaintType 3); each on a page of its
                           own that fills a square with it; and soft masks
                           (Alpha, Luminosity with BC and TR, S of another
                           name, no S, a BC of 40 numbers) in the graphics
                           states of a last page;
  patterns.py read FILE... prints, after a line "file FILE", one line for
                           every pattern object of each FILE that has one,
                           what a reader has to answer, defaults filled in
                           as the file format gives them;
  patterns.py pages OUT    writes OUT: the pages the content generator test
                           paints, written here from the same dictionaries
                           and operators: page 1 fills with a coloured
                           tiling pattern, an uncoloured one at two tints
                           and a shading pattern; page 2 paints through a
                           luminosity soft mask with BC and TR and through
                           an alpha mask.

Lines of read, numbers as %.17g:
  N tiling colored C type T bbox L B R T step X Y matrix A B C D E F
        resources own|none content LENGTH FNV
  N shading matrix A B C D E F shading M type S
  N mask subtype S bc C...|- tr F|- group G
  N refused          (also a pattern over a mesh with a Function, which
                     has no shading adapter)
where S is 0 for Alpha (also for anything that is no Luminosity) and 1 for
Luminosity, bc '-' when BC is no array of at most 32 numbers, F the
FunctionType of TR and G the group's object number, and T the TilingType a reader answers (1 for an invalid one), M the
shading's object number and S its ShadingType, and FNV the 32-bit FNV-1a
hash of the decoded content.

Needs python3-pikepdf (Debian).
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

IDENTITY = [1, 0, 0, 1, 0, 0]


def number(value):
    return '%.17g' % float(value)


def numbers(values):
    return ' '.join(number(v) for v in values)


def fnv(data):
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return '%d %08x' % (len(data), value)


def exponential(c0, c1, n=1):
    return Dictionary(FunctionType=2, Domain=[0, 1], Range=[0, 1] * len(c0), C0=c0, C1=c1, N=n)


def tiling(pdf, paint, kind, content, box, step, matrix=None, resources=None):
    pattern = pikepdf.Stream(pdf, content)
    pattern.Type, pattern.PatternType, pattern.PaintType = Name.Pattern, 1, paint
    if kind is not None:
        pattern.TilingType = kind
    pattern.BBox, pattern.XStep, pattern.YStep = box, step[0], step[1]
    if matrix is not None:
        pattern.Matrix = matrix
    if resources is not None:
        pattern.Resources = resources
    return pdf.make_indirect(pattern)


def make(path):
    pdf = pikepdf.new()
    cell = b'1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f\n'
    stencil = b'0 0 6 6 re f\n'
    dot = pdf.make_stream(b'0 g 0 0 4 4 re f\n', Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 4, 4])
    axial = pdf.make_indirect(Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[0, 0, 100, 0],
                                         Function=exponential([1, 0, 0], [0, 0, 1]), Extend=[True, True]))
    radial = pdf.make_indirect(Dictionary(ShadingType=3, ColorSpace=Name.DeviceGray,
                                          Coords=[50, 50, 0, 50, 50, 50], Function=exponential([1], [0])))
    patterns = [
        tiling(pdf, 1, 1, cell, [0, 0, 10, 10], [10, 10]),
        tiling(pdf, 1, 2, cell, [0, 0, 10, 10], [12, 8], matrix=[2, 0, 0, 2, 5, 5]),
        tiling(pdf, 1, 3, b'/Fm0 Do\n', [0, 0, 4, 4], [6, 6],
               resources=Dictionary(XObject=Dictionary(Fm0=dot))),
        tiling(pdf, 2, 1, stencil, [0, 0, 6, 6], [8, 8]),
        tiling(pdf, 2, 2, stencil, [0, 0, 6, 6], [10, 10], matrix=[1, 0.5, 0, 1, 0, 0],
               resources=Dictionary()),
        tiling(pdf, 2, 3, stencil, [0, 0, 6, 6], [7.5, 7.5]),
        tiling(pdf, 1, None, cell, [0, 0, 10, 10], [10, 10]),
        tiling(pdf, 2, 4, stencil, [0, 0, 6, 6], [8, 8]),
        pdf.make_indirect(Dictionary(Type=Name.Pattern, PatternType=2, Shading=axial)),
        pdf.make_indirect(Dictionary(Type=Name.Pattern, PatternType=2, Shading=radial,
                                     Matrix=[1, 0, 0, 1, 50, 50])),
        pdf.make_indirect(Dictionary(Type=Name.Pattern, Shading=axial)),
        tiling(pdf, 3, 1, cell, [0, 0, 10, 10], [10, 10]),
    ]
    for pattern in patterns:
        page = pdf.add_blank_page(page_size=(200, 200))
        uncoloured = pattern.get(Name.PaintType) == 2
        space = Array([Name.Pattern, Name.DeviceRGB]) if uncoloured else Name.Pattern
        page.Resources = Dictionary(Pattern=Dictionary(P0=pattern), ColorSpace=Dictionary(Cs0=space))
        tints = b'0 0.5 0 ' if uncoloured else b''
        page.Contents = pdf.make_stream(b'/Cs0 cs ' + tints + b'/P0 scn 20 20 160 160 re f\n')
    group = pdf.make_stream(b'0.5 g 0 0 100 100 re f\n', Type=Name.XObject, Subtype=Name.Form,
                            BBox=[0, 0, 100, 100],
                            Group=Dictionary(Type=Name.Group, S=Name.Transparency, CS=Name.DeviceGray))
    masks = [
        Dictionary(Type=Name.Mask, S=Name.Alpha, G=group),
        Dictionary(Type=Name.Mask, S=Name.Luminosity, G=group, BC=[0.2, 0.4, 0.6],
                   TR=pdf.make_indirect(exponential([0], [1], 2))),
        Dictionary(Type=Name.Mask, S=Name.Luminosity, G=group, BC=[None, 0.5]),
        Dictionary(Type=Name.Mask, S=Name.Shape, G=group),
        Dictionary(Type=Name.Mask, G=group, BC=[0.25] * 40),
    ]
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Resources = Dictionary(ExtGState=Dictionary(
        {'/GS%d' % i: Dictionary(SMask=pdf.make_indirect(mask)) for i, mask in enumerate(masks)}))
    page.Contents = pdf.make_stream(b''.join(b'q /GS%d gs 0 0 100 100 re f Q\n' % i for i in range(len(masks))))
    pdf.save(path, static_id=True)


def describe(pattern):
    kind = int(pattern.get(Name.PatternType, 0))
    paint = int(pattern.get(Name.PaintType, 0))
    if kind not in (1, 2) or (kind == 1 and paint not in (1, 2)):
        return 'refused'
    matrix = pattern.get(Name.Matrix)
    matrix = [float(v) for v in matrix] if matrix is not None and len(matrix) == 6 else IDENTITY
    if kind == 2:
        shading = pattern.Shading
        if int(shading.ShadingType) >= 4 and Name.Function in shading:
            return 'refused'
        return 'shading matrix %s shading %d type %d' % (numbers(matrix), shading.objgen[0],
                                                          int(shading.ShadingType))
    tiling_type = int(pattern.get(Name.TilingType, 0))
    if tiling_type not in (1, 2, 3):
        tiling_type = 1
    box = [float(v) for v in pattern.get(Name.BBox, [0, 0, 0, 0])]
    box = [min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]), max(box[1], box[3])]
    step = [float(pattern.get(Name.XStep, 0)), float(pattern.get(Name.YStep, 0))]
    resources = 'own' if isinstance(pattern.get(Name.Resources), Dictionary) else 'none'
    return 'tiling colored %d type %d bbox %s step %s matrix %s resources %s content %s' % (
        paint != 2, tiling_type, numbers(box), numbers(step), numbers(matrix), resources,
        fnv(pattern.read_bytes()))


def describe_mask(mask):
    subtype = 1 if mask.get(Name.S) == Name.Luminosity else 0
    bc = mask.get(Name.BC)
    bc = numbers(0 if v is None else float(v) for v in bc) if isinstance(bc, Array) and len(bc) <= 32 else '-'
    tr = mask.get(Name.TR)
    tr = '%d' % int(tr.FunctionType) if tr is not None else '-'
    return 'mask subtype %d bc %s tr %s group %d' % (subtype, bc, tr, mask.G.objgen[0])


def read(path):
    try:
        pdf = pikepdf.open(path)
    except (pikepdf.PdfError, pikepdf.PasswordError):
        return
    lines = []
    for obj in pdf.objects:
        if isinstance(obj, (Dictionary, pikepdf.Stream)) and (
                Name.PatternType in obj or obj.get(Name.Type) == Name.Pattern):
            lines.append('%d %s' % (obj.objgen[0], describe(obj)))
        elif isinstance(obj, Dictionary) and obj.get(Name.Type) == Name.Mask and Name.G in obj:
            lines.append('%d %s' % (obj.objgen[0], describe_mask(obj)))
    if lines:
        print('file ' + path)
        print('\n'.join(lines))


# The pages the content generator test paints, operator for operator.
def pages(out):
    pdf = pikepdf.new()
    checker = tiling(pdf, 1, 1, b'1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f\n', [0, 0, 20, 20],
                     [20, 20], resources=Dictionary())
    stencil = tiling(pdf, 2, 2, b'0 0 5 5 re f\n', [0, 0, 10, 10], [10, 10], resources=Dictionary())
    axial = pdf.make_indirect(Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[110, 0, 190, 0],
                                         Function=exponential([1, 1, 0], [0, 0.5, 1]),
                                         Extend=[True, True]))
    gradient = pdf.make_indirect(Dictionary(Type=Name.Pattern, PatternType=2, Shading=axial))
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Resources = Dictionary(
        Pattern=Dictionary(P0=checker, P1=stencil, P2=gradient),
        ColorSpace=Dictionary(Cs0=Array([Name.Pattern, Name.DeviceRGB])))
    page.Contents = pdf.make_stream(
        b'/Pattern cs /P0 scn 10 10 80 80 re f\n'
        b'/Cs0 cs 0 0.5 0 /P1 scn 110 10 80 80 re f\n'
        b'0.8 0 0.8 /P1 scn 10 110 80 80 re f\n'
        b'/Pattern cs /P2 scn 110 110 80 80 re f\n')

    group = Dictionary(Type=Name.Group, S=Name.Transparency, CS=Name.DeviceRGB)
    bright = pdf.make_stream(b'0.9 0.9 0.9 rg 0 0 200 100 re f 0.4 0.4 0.4 rg 0 100 100 100 re f\n',
                             Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 200, 200], Group=group)
    alpha_state = Dictionary(ca=0.5)
    half = pdf.make_stream(b'/GS0 gs 0 g 100 0 100 200 re f\n', Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 200, 200], Group=group,
                           Resources=Dictionary(ExtGState=Dictionary(GS0=alpha_state)))
    luminosity = Dictionary(Type=Name.Mask, S=Name.Luminosity, G=bright, BC=[0.2, 0.2, 0.2],
                            TR=pdf.make_indirect(exponential([0], [1], 2)))
    alpha = Dictionary(Type=Name.Mask, S=Name.Alpha, G=half)
    masks = pdf.add_blank_page(page_size=(200, 200))
    masks.Resources = Dictionary(ExtGState=Dictionary(
        GS0=Dictionary(SMask=luminosity), GS1=Dictionary(SMask=alpha)))
    masks.Contents = pdf.make_stream(
        b'q /GS0 gs 1 0 0 rg 0 0 200 200 re f Q\n'
        b'q /GS1 gs 0 0 1 rg 20 20 160 60 re f Q\n')
    pdf.save(out, static_id=True)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'read':
        for name in sys.argv[2:]:
            read(name)
    else:
        pages(sys.argv[2])

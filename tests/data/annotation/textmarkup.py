#!/usr/bin/env python3
"""pikepdf's side of the text-markup and redaction tests.

  textmarkup.py fixture OUT          text-markup and redaction annotations over
                                     the words of ../pdffiles/cairo.pdf
  textmarkup.py seed OUT             the same annotations on a blank page, one
                                     with a text of numbers as Contents (the
                                     seed of the annots fuzz target)
  textmarkup.py read FILE            one line per text-markup or redaction
                                     annotation: subtype, QuadPoints, IC,
                                     OverlayText (hexadecimal), Repeat and the
                                     hulls of the groups that form a convex
                                     quadrilateral
  textmarkup.py changed SRC OUT      per annotation, the keys whose values OUT
                                     changed
  textmarkup.py pages SRC OUT        16 copies of the first page of SRC, cut to
                                     the box of its first line, turned by 0, 90,
                                     180 and 270 degrees in turn
  textmarkup.py reference SRC MARKS OUT
                                     SRC with the marks of the file MARKS, one
                                     per line "page subtype x0 y0 x1 y1 c..."
                                     (1-based page, the word box, the colour),
                                     at opacity 0.5 with appearances drawn from
                                     the operators of each kind

Numbers print with %.6g, so that the lines compare as text.
"""
import math
import os
import sys
from decimal import Decimal

import pikepdf
from pikepdf import Array, Dictionary, Name

HERE = os.path.dirname(os.path.abspath(__file__))
CAIRO = os.path.join(HERE, '..', 'pdffiles', 'cairo.pdf')
KINDS = ('/Highlight', '/Underline', '/Squiggly', '/StrikeOut', '/Redact')
# The first line of cairo.pdf, "Hello, world.", with a margin.
LINE_BOX = [130, 690, 230, 725]


def g(value):
    return '%.6g' % value


def number(value):
    if isinstance(value, bool) or not isinstance(value, (int, float, Decimal)):
        return 0.0
    return float(value)


def numbers(value):
    return [number(v) for v in value] if isinstance(value, Array) else []


def annot(pdf, subtype, rect, page=None, **entries):
    if page is not None:
        entries['P'] = page.obj
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name(subtype), Rect=rect, **entries))


def fixture(out, pdf):
    page = pdf.pages[0]
    # "Hello," and "world." as pdftotext -bbox sees them on the A4 page.
    hello = [148.53, 704.34, 173.66, 714.30]
    world = [177.0, 704.34, 203.82, 714.30]

    def ul_ur_ll_lr(box):
        return [box[0], box[3], box[2], box[3], box[0], box[1], box[2], box[1]]

    both = [hello[0], hello[1], world[2], world[3]]
    annots = [
        annot(pdf, '/Highlight', both, page, QuadPoints=ul_ur_ll_lr(hello) + ul_ur_ll_lr(world), C=[1, 1, 0], CA=0.5,
              T=pikepdf.String('Reviewer')),
        annot(pdf, '/Underline', hello, page, QuadPoints=ul_ur_ll_lr(hello), C=[0, 0, 1]),
        annot(pdf, '/Squiggly', world, page, QuadPoints=Array(ul_ur_ll_lr(world)[:5] + [pikepdf.String('x')] +
                                                        ul_ur_ll_lr(world)[6:]), C=[0.5]),
        annot(pdf, '/StrikeOut', both, page, QuadPoints=ul_ur_ll_lr(hello) + [1, 2, 3, 4], C=[0, 1, 0, 0]),
        annot(pdf, '/Highlight', world, page, Contents=pikepdf.String('1, 2,x,,4.5 ,6,7,8,9')),
        annot(pdf, '/Redact', hello, page, QuadPoints=ul_ur_ll_lr(hello), IC=[1, 0, 0],
              OverlayText=pikepdf.String(b'Gone\xff'), Repeat=True),
        annot(pdf, '/Redact', world, page, Repeat=False),
        annot(pdf, '/Redact', world, page, IC=[0.2],
              QuadPoints=[world[0], world[1], world[2], world[1], world[2], world[3], world[0], world[3]]),
        annot(pdf, '/Redact', both, page, OverlayText=Name('/NotAString'), Repeat=1,
              QuadPoints=[0, 0, 1, 1, 2, 2, 3, 3] + ul_ur_ll_lr(world)),
    ]
    page.Annots = pdf.make_indirect(Array(annots))
    pdf.save(out, static_id=True)


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def convex(points):
    turns = [cross(points[i - 1], points[i], points[(i + 1) % 4]) for i in range(4)]
    return all(t > 1e-6 for t in turns) or all(t < -1e-6 for t in turns)


def areas(quads):
    """The hulls of the groups of eight that are convex in the order given
    or with the last two points swapped (the file's usual order)."""
    hulls = []
    for at in range(0, len(quads) - 7, 8):
        p = [(quads[at + 2 * i], quads[at + 2 * i + 1]) for i in range(4)]
        if convex(p) or convex([p[0], p[1], p[3], p[2]]):
            xs, ys = [q[0] for q in p], [q[1] for q in p]
            hulls.append(' '.join(g(v) for v in (min(xs), min(ys), max(xs), max(ys))))
    return hulls


def read(path):
    pdf = pikepdf.open(path)
    for page in pdf.pages:
        for index, a in enumerate(page.get('/Annots', [])):
            subtype = str(a.get('/Subtype'))
            if subtype not in KINDS:
                continue
            quads = numbers(a.get('/QuadPoints'))
            if not quads:
                r = [number(v) for v in a.Rect]
                quads = [r[0], r[1], r[2], r[1], r[2], r[3], r[0], r[3]]
            fields = [str(index), subtype[1:], 'quads=' + ' '.join(g(v) for v in quads)]
            if subtype == '/Redact':
                ic = a.get('/IC')
                fields.append('IC=' + (' '.join(g(v) for v in numbers(ic)) if isinstance(ic, Array) else ''))
                text = a.get('/OverlayText')
                fields.append('overlay=' + (bytes(text).hex() if isinstance(text, pikepdf.String) else '-'))
                repeat = a.get('/Repeat')
                fields.append('repeat=' + str(repeat is True or (isinstance(repeat, bool) and repeat)))
                fields.append('areas=' + ','.join(areas(quads)))
            print(' '.join(fields))


def plain(value):
    """A comparable form of a value: numbers as floats, references by number."""
    if isinstance(value, pikepdf.Object) and value.is_indirect and not isinstance(value, Dictionary):
        return ('ref', value.objgen)
    if isinstance(value, Array):
        return tuple(plain(v) for v in value)
    if isinstance(value, Dictionary):
        if value.is_indirect:
            return ('ref', value.objgen)
        return tuple(sorted((k, plain(v)) for k, v in value.items()))
    if isinstance(value, (int, float, Decimal)) and not isinstance(value, bool):
        return float(value)
    if isinstance(value, pikepdf.String):
        return bytes(value)
    return str(value)


def changed(source, result):
    first, second = pikepdf.open(source), pikepdf.open(result)
    before, after = first.pages[0].Annots, second.pages[0].Annots
    for index, (a, b) in enumerate(zip(before, after)):
        keys = sorted(set(a.keys()) | set(b.keys()))
        print(index, ' '.join(k[1:] for k in keys if plain(a.get(k)) != plain(b.get(k))))


def pages(source, out):
    pdf = pikepdf.open(source)
    first = pdf.pages[0]
    for _ in range(15):
        pdf.pages.append(first)
    for index, page in enumerate(pdf.pages):
        page.MediaBox = LINE_BOX
        page.Rotate = 90 * (index % 4)
    pdf.save(out, static_id=True)


def colour_operator(components, stroke):
    op = {1: 'g', 3: 'rg', 4: 'k'}[len(components)]
    return ' '.join(g(c) for c in components) + ' ' + (op.upper() if stroke else op)


def device(components):
    return Name({1: '/DeviceGray', 3: '/DeviceRGB', 4: '/DeviceCMYK'}[len(components)])


def appearance(pdf, subtype, box, colour):
    """The normal appearance of one mark over the word box: P1 upper left,
    P2 upper right, P3 lower left, P4 lower right, relative to the box."""
    w, h = box[2] - box[0], box[3] - box[1]
    p1, p2, p3, p4 = (0, h), (w, h), (0, 0), (w, 0)
    state = Dictionary(Type=Name.ExtGState, CA=0.5, ca=0.5)
    resources = Dictionary(ExtGState=Dictionary(GS=state))
    width = h / 12
    lines = ['/GS gs']
    if subtype == 'Highlight':
        state.BM = Name.Multiply
        lines += [colour_operator(colour, False), '%s %s m %s %s l %s %s l %s %s l h f' % tuple(
            g(v) for v in p1 + p2 + p4 + p3)]
    elif subtype in ('Underline', 'StrikeOut'):
        if subtype == 'Underline':
            d = 1.75 * width
            start, end = (p3[0], p3[1] + d), (p4[0], p4[1] + d)
        else:
            start = ((4 * p1[0] + 5 * p3[0]) / 9, (4 * p1[1] + 5 * p3[1]) / 9)
            end = ((4 * p2[0] + 5 * p4[0]) / 9, (4 * p2[1] + 5 * p4[1]) / 9)
        lines += [colour_operator(colour, True), g(width) + ' w',
                  '%s %s m %s %s l S' % tuple(g(v) for v in start + end)]
    else:
        s = width * 3 / 13
        matrix = [1.75 * s, 0, 0, s, p3[0], p3[1]]
        cell = pdf.make_stream(b'q 1 i 1 J 1 j 1 w [] 0 d 0 1 m 5 11 l 10 1 l S Q\n', Type=Name.Pattern,
                               PatternType=1, PaintType=2, TilingType=3, BBox=[0, 0, 10, 12], XStep=10,
                               YStep=13, Matrix=matrix, Resources=Dictionary())
        resources.Pattern = Dictionary(Squiggle=cell)
        resources.ColorSpace = Dictionary(Band=Array([Name.Pattern, device(colour)]))
        lines += ['/Band cs ' + ' '.join(g(c) for c in colour) + ' /Squiggle scn',
                  'q ' + ' '.join(g(v) for v in matrix) + ' cm',
                  '0 0 %s 12 re f Q' % g(w / s / 1.75)]
    return pdf.make_stream('\n'.join(lines).encode(), Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, w, h],
                           Resources=resources)


def reference(source, marks, out):
    pdf = pikepdf.open(source)
    with open(marks) as listing:
        for line in listing:
            fields = line.split()
            page = pdf.pages[int(fields[0]) - 1]
            subtype = fields[1]
            box = [float(v) for v in fields[2:6]]
            colour = [float(v) for v in fields[6:]]
            quads = [box[0], box[3], box[2], box[3], box[0], box[1], box[2], box[1]]
            a = annot(pdf, '/' + subtype, box, QuadPoints=quads, C=colour, CA=0.5,
                      AP=Dictionary(N=appearance(pdf, subtype, box, colour)))
            if '/Annots' not in page:
                page.Annots = pdf.make_indirect(Array())
            page.Annots.append(a)
    pdf.save(out, static_id=True)


def main():
    command = sys.argv[1]
    if command == 'fixture':
        fixture(sys.argv[2], pikepdf.open(CAIRO))
    elif command == 'seed':
        blank = pikepdf.new()
        blank.add_blank_page(page_size=(300, 800))
        fixture(sys.argv[2], blank)
    elif command == 'read':
        read(sys.argv[2])
    elif command == 'changed':
        changed(sys.argv[2], sys.argv[3])
    elif command == 'pages':
        pages(sys.argv[2], sys.argv[3])
    elif command == 'reference':
        reference(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit('unknown command ' + command)


main()

#!/usr/bin/env python3
"""pikepdf's view of drawing annotations (Square, Circle, Line, Polygon,
PolyLine, Ink), for the tests of their model and appearances.

  drawings.py DATA make FILE          writes a fixture of every kind with every entry
  drawings.py DATA keys FILE...       one line per drawing annotation: its colour and
                                      geometry entries read with their defaults (after
                                      a line "== FILE" for each of several files)
  drawings.py DATA reference IN OUT   OUT is IN with each drawing annotation replaced
                                      by page content drawn from its entries: the
                                      path operators its appearance is defined by
  drawings.py DATA singles IN FOLDER  FOLDER/N.pdf is IN with only annotation N
                                      (of all pages, in order) left on its page
  drawings.py DATA changed SRC OUT    per annotation, the geometry entries (and C)
                                      that read otherwise in SRC and OUT

DATA is the folder of this script, whose lineendings.py draws the endings.
Numbers are printed with %.6g.
"""
import bisect
import math
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

sys.path.insert(0, sys.argv[1])
from lineendings import ending  # noqa: E402

KINDS = ('/Square', '/Circle', '/Line', '/Polygon', '/PolyLine', '/Ink')
KEYS = ('C', 'L', 'LE', 'IC', 'LL', 'LLE', 'LLO', 'Cap', 'CP', 'CO', 'Vertices', 'InkList', 'BE', 'RD')
ENDINGS = ['None', 'OpenArrow', 'ClosedArrow', 'Square', 'Circle', 'Diamond', 'Butt', 'ROpenArrow',
           'RClosedArrow', 'Slash']
KAPPA = 0.5522847498307936


def g(value):
    return '%.6g' % value


def is_number(value):
    return isinstance(value, (int, float)) or type(value).__name__ == 'Decimal'


def real(value):
    return float(value) if is_number(value) and not isinstance(value, bool) else 0.0


def reals(value, count=None):
    items = list(value) if isinstance(value, Array) else []
    if count is not None:
        items = (items + [0] * count)[:count]
    return [real(v) for v in items]


def annotations(pdf):
    for number, page in enumerate(pdf.pages):
        for index, annot in enumerate(page.obj.get('/Annots', [])):
            if isinstance(annot, Dictionary) and str(annot.get('/Subtype')) in KINDS:
                yield number, index, annot


def ending_of(value, index):
    items = list(value) if isinstance(value, Array) else []
    name = str(items[index])[1:] if index < len(items) and isinstance(items[index], Name) else ''
    return ENDINGS.index(name) if name in ENDINGS else 0


def entries(annot):
    """The geometry entries as the model reads them."""
    kind = str(annot.Subtype)
    colour = annot.get('/C')
    out = {'C': ','.join(g(v) for v in reals(colour)) if isinstance(colour, Array) else '0,0,0'}
    if kind == '/Line':
        out['L'] = ','.join(g(v) for v in reals(annot.get('/L'), 4))
        le = annot.get('/LE')
        out['LE'] = '%s,%s' % (ENDINGS[ending_of(le, 0)], ENDINGS[ending_of(le, 1)])
        for key in ('LL', 'LLE', 'LLO'):
            out[key] = g(real(annot.get('/' + key)))
        out['Cap'] = 'true' if annot.get('/Cap') is True else 'false'
        cp = annot.get('/CP')
        out['CP'] = str(cp)[1:] if isinstance(cp, Name) else ''
        out['CO'] = ','.join(g(v) for v in reals(annot.get('/CO'), 2))
    if kind == '/PolyLine':
        le = annot.get('/LE')
        out['LE'] = '%s,%s' % (ENDINGS[ending_of(le, 0)], ENDINGS[ending_of(le, 1)])
    if kind in ('/Polygon', '/PolyLine'):
        values = reals(annot.get('/Vertices'))
        out['Vertices'] = ','.join(g(v) for v in values[:len(values) // 2 * 2])
    if kind == '/Ink':
        strokes = list(annot.get('/InkList')) if isinstance(annot.get('/InkList'), Array) else []
        out['InkList'] = ';'.join(','.join(g(v) for v in reals(s)) for s in strokes)
    if kind != '/Ink':
        out['IC'] = ','.join(g(v) for v in reals(annot.get('/IC')))
    if kind in ('/Square', '/Circle'):
        out['RD'] = ','.join(g(v) for v in reals(annot.get('/RD'), 4))
    if kind == '/Circle':
        be = annot.get('/BE')
        if isinstance(be, Dictionary):
            style = 1 if be.get('/S') == Name.C else 0
            intensity = real(be.get('/I'))
            out['BE'] = '%d,%s' % (style, g(intensity if 0 <= intensity <= 2 else 0))
        else:
            out['BE'] = '-'
    return out


def keys(path):
    try:
        pdf = pikepdf.open(path)
    except pikepdf.PdfError:
        return
    with pdf:
        for number, index, annot in annotations(pdf):
            listed = entries(annot)
            print(number, index, str(annot.Subtype)[1:], ' '.join('%s=%s' % (k, listed[k]) for k in KEYS if k in listed))


def changed(source, output):
    with pikepdf.open(source) as before, pikepdf.open(output) as after:
        old = list(annotations(before))
        new = list(annotations(after))
        for (number, index, first), (_, _, second) in zip(old, new):
            a, b = entries(first), entries(second)
            differing = [k for k in KEYS if a.get(k) != b.get(k)]
            print(number, index, ','.join(differing) or '-')


# ---------------------------------------------------------------- drawing

def border(annot):
    """Width and dash array (None when solid)."""
    bs = annot.get('/BS')
    if isinstance(bs, Dictionary):
        width = real(bs.get('/W', 1))
        dashed = bs.get('/S') == Name.D
        dash = reals(bs.get('/D', Array([3]))) if dashed else None
        return width, dash if dash else None
    array = annot.get('/Border')
    if isinstance(array, Array):
        items = list(array)
        width = real(items[2]) if len(items) > 2 else 1
        dash = reals(items[3]) if len(items) > 3 else None
        return width, dash if dash else None
    return 1, None


def stroke_op(colour):
    if len(colour) == 1:
        return '%s G' % g(colour[0])
    if len(colour) == 3:
        return '%s %s %s RG' % tuple(g(v) for v in colour)
    if len(colour) == 4:
        return '%s %s %s %s K' % tuple(g(v) for v in colour)
    return None


def fill_op(colour):
    if not colour:
        return None
    if len(colour) == 3:
        return '%s %s %s rg' % tuple(g(v) for v in colour)
    if len(colour) == 4:
        return '%s %s %s %s k' % tuple(g(v) for v in colour)
    return '%s g' % g(colour[0])


def paint(stroke, fill):
    return 'B' if stroke and fill else ('S' if stroke else 'f')


def setup(ops, stroke, fill, width, dash):
    if stroke:
        ops += [stroke, '%s w' % g(width)]
        if dash:
            ops.append('[%s] 0 d' % ' '.join(g(v) for v in dash))
    if fill:
        ops.append(fill)


def shape_box(annot, w, h, width):
    rd = reals(annot.get('/RD'), 4)
    half = width / 2
    return rd[0] + half, rd[1] + half, w - rd[2] - half, h - rd[3] - half


def plain_ellipse(x0, y0, x1, y1):
    a, b = (x1 - x0) / 2, (y1 - y0) / 2
    cx, cy, kx, ky = x0 + a, y0 + b, KAPPA * a, KAPPA * b
    pts = [(x0, cy), (x0, cy - ky), (cx - kx, y0), (cx, y0), (cx + kx, y0), (x1, cy - ky), (x1, cy),
           (x1, cy + ky), (cx + kx, y1), (cx, y1), (cx - kx, y1), (x0, cy + ky), (x0, cy)]
    ops = ['%s %s m' % (g(pts[0][0]), g(pts[0][1]))]
    for i in range(1, 13, 3):
        ops.append('%s %s %s %s %s %s c' % tuple(g(v) for p in pts[i:i + 3] for v in p))
    return ops + ['h']


def cloudy_ellipse(x0, y0, x1, y1, intensity):
    """The arcs found on a table of arc lengths integrated numerically."""
    a, b = (x1 - x0) / 2, (y1 - y0) / 2
    cx, cy = x0 + a, y0 + b
    wide = x1 - x0 > y1 - y0
    start = math.pi / 2 if wide else 0
    steps = 20000
    thetas, lengths = [0.0], [0.0]
    for i in range(1, steps + 1):
        t0, t1 = start + (i - 1) * 2 * math.pi / steps, start + i * 2 * math.pi / steps
        mid = (t0 + t1) / 2
        speed = math.hypot(a * math.sin(mid), b * math.cos(mid))
        thetas.append(t1 - start)
        lengths.append(lengths[-1] + speed * (t1 - t0))
    perimeter = lengths[-1]
    n = max(3, min(2000, int(math.floor(perimeter / (8 * intensity) + 0.5))))
    point = lambda t: (cx + a * math.cos(t), cy + b * math.sin(t))
    previous = point(start)
    ops = ['1 j', '%s %s m' % (g(previous[0]), g(previous[1]))]
    for i in range(1, n + 1):
        target = i * perimeter / n
        k = min(max(bisect.bisect_left(lengths, target), 1), steps)
        share = (target - lengths[k - 1]) / (lengths[k] - lengths[k - 1])
        phi = thetas[k - 1] + share * (thetas[k] - thetas[k - 1])
        q = point(start + 2 * math.pi if i == n else start + phi)
        r = previous
        d = (q[0] - r[0], q[1] - r[1])
        hx, hy = d[0] / 2, d[1] / 2
        ex, ey = 0.35 * d[0], 0.35 * d[1]
        apex = (r[0] + hx - hy, r[1] + hy + hx)
        turn = (apex[0] + ey, apex[1] - ex)
        ops.append('%s %s %s %s %s %s c' % tuple(g(v) for v in (r[0] + ex, r[1] + ey, turn[0], turn[1], apex[0], apex[1])))
        ops.append('%s %s %s %s %s %s c' % tuple(g(v) for v in (turn[0], turn[1], q[0] - ex, q[1] - ey, q[0], q[1])))
        previous = q
    return ops + ['h']


def draw_shape(annot, w, h, colour, interior, width, dash):
    stroke = stroke_op(colour) if width > 0 else None
    fill = fill_op(interior)
    if not stroke and not fill:
        return None
    ops = []
    setup(ops, stroke, fill, width, dash)
    x0, y0, x1, y1 = shape_box(annot, w, h, width)
    if str(annot.Subtype) == '/Square':
        ops += ['%s %s m' % (g(x0), g(y0)), '%s %s %s %s re' % (g(x0), g(y0), g(x1 - x0), g(y1 - y0))]
    else:
        be = annot.get('/BE')
        intensity = real(be.get('/I')) if isinstance(be, Dictionary) and be.get('/S') == Name.C else 0
        ops += cloudy_ellipse(x0, y0, x1, y1, intensity) if intensity > 0 else plain_ellipse(x0, y0, x1, y1)
    return ops + [paint(stroke, fill)]


def endings_ops(kind, x, y, angle, width, interior, fill_only, fill):
    ops = ending(kind, x, y, angle, width, bool(interior), fill_only)
    return [fill if op == '1 0 0 rg' else op for op in ops]


def line_metrics(annot, width):
    x1, y1, x2, y2 = reals(annot.get('/L'), 4)
    le = annot.get('/LE')
    e1, e2 = ending_of(le, 0), ending_of(le, 1)
    ll, lle, llo = (real(annot.get('/' + k)) for k in ('LL', 'LLE', 'LLO'))
    gw = width if width != 0 else 1
    dx, dy = x2 - x1, y2 - y1
    alpha = 0 if abs(dx) <= 1e-6 and abs(dy) <= 1e-6 else math.atan2(dy, dx)
    t = dy / dx if y1 != y2 and x1 != x2 else 0
    s = gw / math.sqrt(1 + t * t)
    short = lambda e: 1 <= e <= 5
    a = (x1, y1)
    if short(e1) and x1 < x2:
        a = (x1 + s, y1 + t * s)
    elif short(e1) and x1 == x2 and y1 < y2:
        a = (x1, y1 + gw)
    bp = (x2, y2)
    if short(e2) and x2 > a[0]:
        bp = (x2 - s, y2 - t * s)
    elif short(e2) and x2 == a[0] and y2 > a[1]:
        bp = (x2, y2 - gw)
    length = math.hypot(dx, dy)
    n = (-dy / length, dx / length) if length > 0 else (0, 1)
    sigma = (ll > 0) - (ll < 0)
    dd = ((ll + sigma * llo) * n[0], (ll + sigma * llo) * n[1])
    ext = (sigma * lle * n[0], sigma * lle * n[1])
    leaders = [((x1 - ll * n[0], y1 - ll * n[1]), (a[0] + ext[0], a[1] + ext[1])),
               ((bp[0] - ll * n[0], bp[1] - ll * n[1]), (bp[0] + ext[0], bp[1] + ext[1]))]
    return dict(p1=(x1, y1), p2=(x2, y2), a=a, b=bp, d=dd, leaders=leaders, e1=e1, e2=e2, ll=ll,
                alpha=alpha, beta=alpha - math.pi)


def draw_line(annot, rect, colour, interior, width, dash):
    m = line_metrics(annot, width)
    shift = (m['d'][0] - rect[0], m['d'][1] - rect[1])
    at = lambda p: '%s %s' % (g(p[0] + shift[0]), g(p[1] + shift[1]))
    stroke = stroke_op(colour)
    fill = fill_op(interior)
    ops = []
    setup(ops, stroke, fill, width, dash)
    if stroke:
        if m['ll'] != 0:
            for inner, outer in m['leaders']:
                ops += ['%s m' % at(inner), '%s l' % at(outer), 'S']
        ops += ['%s m' % at(m['a']), '%s l' % at(m['b']), 'S']
    if stroke or interior:
        for point, kind, angle in ((m['p1'], m['e1'], m['alpha']), (m['p2'], m['e2'], m['beta'])):
            ops += endings_ops(kind, point[0] + shift[0], point[1] + shift[1], angle, width, interior,
                               not stroke, fill)
    return ops


def relative(values, rect):
    values = values[:len(values) // 2 * 2] if len(values) % 2 == 0 else values + [0]
    return [(values[i] - rect[0], values[i + 1] - rect[1]) for i in range(0, len(values), 2)]


def angle_between(p, q):
    dx, dy = q[0] - p[0], q[1] - p[1]
    return 0 if abs(dx) <= 1e-6 and abs(dy) <= 1e-6 else math.atan2(dy, dx)


def draw_poly(annot, rect, colour, interior, width, dash):
    points = relative(reals(annot.get('/Vertices')), rect)
    if len(points) < 2:
        return None
    fill = fill_op(interior)
    ops = []
    if str(annot.Subtype) == '/Polygon':
        stroke = stroke_op(colour) if width > 0 else None
        if not stroke and not fill:
            return None
        setup(ops, stroke, fill, width, dash)
        ops.append('%s %s m' % (g(points[0][0]), g(points[0][1])))
        ops += ['%s %s l' % (g(x), g(y)) for x, y in points]
        return ops + ['h', paint(stroke, fill)]
    stroke = stroke_op(colour)
    setup(ops, stroke, fill, width, dash)
    if stroke:
        ops.append('%s %s m' % (g(points[0][0]), g(points[0][1])))
        ops += ['%s %s l' % (g(x), g(y)) for x, y in points[1:]] + ['S']
    le = annot.get('/LE')
    ops += endings_ops(ending_of(le, 0), points[0][0], points[0][1], angle_between(points[0], points[1]), width,
                       interior, not stroke, fill)
    ops += endings_ops(ending_of(le, 1), points[-1][0], points[-1][1], angle_between(points[-1], points[-2]),
                       width, interior, not stroke, fill)
    return ops


def thinned(points, half):
    kept = [points[0]]
    run = 0
    for i in range(1, len(points) - 1):
        run += math.dist(points[i], points[i - 1])
        if run < half:
            run = math.dist(points[i], kept[-1])
        else:
            kept.append(points[i])
            run = 0
    return kept + [points[-1]]


def draw_ink(annot, rect, colour, width, dash):
    strokes = list(annot.get('/InkList', []))
    if not strokes:
        return None
    stroke = stroke_op(colour)
    if not stroke:
        return []
    ops = [stroke, '%s w' % g(width), '1 j', '1 J']
    if dash:
        ops.append('[%s] 0 d' % ' '.join(g(v) for v in dash))
    p = lambda q: '%s %s' % (g(q[0]), g(q[1]))
    for values in strokes:
        points = relative(reals(values), rect)
        if len(points) < 2:
            continue
        kept = points if len(points) == 2 else thinned(points, width / 2)
        if len(kept) < 3:
            ops += ['%s m' % p(points[0]), '%s l' % p(points[1]), 'S']
            continue
        q = len(kept) - 1
        before, after = {}, {}
        for i in range(1, q):
            d1, d2 = math.dist(kept[i], kept[i - 1]), math.dist(kept[i + 1], kept[i])
            f = 0.5 * d1 / (d1 + d2) if d1 + d2 > 0 else 0.25
            v = (kept[i - 1][0] - kept[i + 1][0], kept[i - 1][1] - kept[i + 1][1])
            before[i] = (kept[i][0] + f * v[0], kept[i][1] + f * v[1])
            after[i] = (kept[i][0] - (0.5 - f) * v[0], kept[i][1] - (0.5 - f) * v[1])
        ops += ['%s m' % p(kept[0]), '%s %s %s c' % (p(kept[0]), p(before[1]), p(kept[1]))]
        for i in range(1, q - 1):
            ops.append('%s %s %s c' % (p(after[i]), p(before[i + 1]), p(kept[i + 1])))
        ops += ['%s %s %s c' % (p(kept[q - 1]), p(after[q - 1]), p(kept[q])), 'S']
    return ops


def drawing(annot):
    rect = sorted(reals(annot.Rect, 4)[0::2]), sorted(reals(annot.Rect, 4)[1::2])
    rect = (rect[0][0], rect[1][0], rect[0][1], rect[1][1])
    w, h = rect[2] - rect[0], rect[3] - rect[1]
    colour = reals(annot.get('/C'))
    interior = reals(annot.get('/IC'))
    width, dash = border(annot)
    kind = str(annot.Subtype)
    if kind in ('/Square', '/Circle'):
        ops = draw_shape(annot, w, h, colour, interior, width, dash)
    elif kind == '/Line':
        ops = draw_line(annot, rect, colour, interior, width, dash)
    elif kind == '/Ink':
        ops = draw_ink(annot, rect, colour, width, dash)
    else:
        ops = draw_poly(annot, rect, colour, interior, width, dash)
    return rect, ops


def reference(source, output):
    with pikepdf.open(source) as pdf:
        for number, page in enumerate(pdf.pages):
            xobjects, states, content, kept = Dictionary(), Dictionary(), [], Array()
            for index, annot in enumerate(page.obj.get('/Annots', [])):
                if not (isinstance(annot, Dictionary) and str(annot.get('/Subtype')) in KINDS):
                    kept.append(annot)
                    continue
                rect, ops = drawing(annot)
                if ops is None:
                    continue
                form = pdf.make_stream('\n'.join(ops).encode(), Type=Name.XObject, Subtype=Name.Form,
                                       BBox=[0, 0, rect[2] - rect[0], rect[3] - rect[1]])
                name = 'F%d' % index
                key = '/' + name
                opacity = real(annot.get('/CA', 1))
                state = ''
                if opacity != 1:
                    form.Group = Dictionary(S=Name.Transparency)
                    states['/G%d' % index] = Dictionary(Type=Name.ExtGState, CA=opacity, ca=opacity)
                    state = '/G%d gs ' % index
                xobjects[key] = form
                content.append('q %s1 0 0 1 %s %s cm /%s Do Q' % (state, g(rect[0]), g(rect[1]), name))
            page.obj.Annots = kept
            page.obj.Resources = Dictionary(XObject=xobjects, ExtGState=states)
            page.obj.Contents = pdf.make_stream('\n'.join(content).encode())
        pdf.save(output)


def singles(source, folder):
    with pikepdf.open(source) as pdf:
        found = [(number, index) for number, page in enumerate(pdf.pages)
                 for index, _ in enumerate(page.obj.get('/Annots', []))]
    for serial, (number, index) in enumerate(found):
        with pikepdf.open(source) as pdf:
            for other, page in enumerate(pdf.pages):
                annots = list(page.obj.get('/Annots', []))
                page.obj.Annots = Array([annots[index]] if other == number else [])
            pdf.save(os.path.join(folder, '%d.pdf' % serial))
        print(number, serial)


def make(path):
    pdf = pikepdf.new()
    page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 300, 300]))
    pdf.pages.append(page)
    annots = [
        Dictionary(Type=Name.Annot, Subtype=Name.Line, Rect=[0, 0, 0, 0], L=[10, 20, 110.5, 20],
                   LE=[Name.ClosedArrow, Name.Nonsense], IC=[0.25], LL=-12, LLE=3, LLO=1.5, Cap=True,
                   CP=Name.Top, CO=[0, 4]),
        Dictionary(Type=Name.Annot, Subtype=Name.Line, Rect=[5, 5, 50, 50], L=[10, 10], LE=[Name.Square]),
        Dictionary(Type=Name.Annot, Subtype=Name.Polygon, Rect=[0, 0, 100, 100], Vertices=[1, 2, 3, 4, 5],
                   IC=[0, 0, 1]),
        Dictionary(Type=Name.Annot, Subtype=Name.PolyLine, Rect=[0, 0, 100, 100],
                   Vertices=[10, 10, 20, 30.25, 40, 10], LE=[Name.Butt, Name.RClosedArrow]),
        Dictionary(Type=Name.Annot, Subtype=Name.Ink, Rect=[0, 0, 100, 100],
                   InkList=[[1, 2, 3, 4, 5, 6], 7, [], [8.5, 9]]),
        Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=[10, 150, 60, 200], RD=[1, 2, 3, 4],
                   IC=[0, 0.5, 0, 0]),
        Dictionary(Type=Name.Annot, Subtype=Name.Circle, Rect=[80, 150, 160, 200], RD=[2, 2], IC=[1, 1, 0],
                   BE=Dictionary(S=Name.C, I=1.5)),
        Dictionary(Type=Name.Annot, Subtype=Name.Circle, Rect=[180, 150, 260, 200],
                   BE=Dictionary(S=Name.S, I=7)),
    ]
    page.obj.Annots = Array([pdf.make_indirect(a) for a in annots])
    pdf.save(path)


def main():
    command = sys.argv[2]
    if command == 'make':
        make(sys.argv[3])
    elif command == 'keys':
        for path in sys.argv[3:]:
            if len(sys.argv) > 4:
                print('==', path)
            keys(path)
    elif command == 'reference':
        reference(sys.argv[3], sys.argv[4])
    elif command == 'singles':
        singles(sys.argv[3], sys.argv[4])
    elif command == 'changed':
        changed(sys.argv[3], sys.argv[4])


main()

# The line endings drawn from their definitions, written by pikepdf as the
# reference the generated endings are compared with. Page 1 is a grid of
# 60-point cells: column n holds ending n (0 None to 9 Slash), each row one
# angle of ANGLES and one variant of VARIANTS, the end point in the cell's
# centre and the line width 2. Page 2 paints a red square at opacity 0.5
# in a transparency group over a blue band.
#
# Usage: lineendings.py output.pdf
import math
import sys

import pikepdf

ANGLES = [0, 45, 160, 270]
# (interior colour red, fill only)
VARIANTS = [(True, False), (False, False), (True, True)]
CELL = 60
WIDTH = 2
KAPPA = 0.5522847498307936


def num(value):
    return '%.6f' % value


def ending(kind, x, y, a, w, interior, fill_only):
    if kind == 0 or (fill_only and not interior):
        return []
    ops = ['1 0 0 rg'] if interior else []
    s = 3 * w

    def at(px, py, d, angle):
        return px + d * math.cos(angle), py + d * math.sin(angle)

    if kind in (1, 2, 7, 8):
        if fill_only:
            return []
        angle = a - math.pi if kind in (7, 8) else a
        tx, ty = at(x, y, w, angle)
        p1, p2 = at(tx, ty, 9 * w, angle + math.pi / 6), at(tx, ty, 9 * w, angle - math.pi / 6)
        ops += ['%s %s m' % (num(p1[0]), num(p1[1])), '%s %s l' % (num(tx), num(ty)),
                '%s %s l' % (num(p2[0]), num(p2[1]))]
        closed = kind in (2, 8)
        if closed:
            ops.append('h')
        ops.append('B' if closed and interior else 'S')
        return ops
    if kind == 3:
        ops += ['%s %s %s %s re' % (num(x - s), num(y - s), num(2 * s), num(2 * s))]
    elif kind == 4:
        k = KAPPA * s
        ops += ['%s %s m' % (num(x + s), num(y)),
                '%s %s %s %s %s %s c' % (num(x + s), num(y + k), num(x + k), num(y + s), num(x), num(y + s)),
                '%s %s %s %s %s %s c' % (num(x - k), num(y + s), num(x - s), num(y + k), num(x - s), num(y)),
                '%s %s %s %s %s %s c' % (num(x - s), num(y - k), num(x - k), num(y - s), num(x), num(y - s)),
                '%s %s %s %s %s %s c' % (num(x + k), num(y - s), num(x + s), num(y - k), num(x + s), num(y))]
    elif kind == 5:
        ops += ['%s %s m' % (num(x), num(y - s)), '%s %s l' % (num(x + s), num(y)),
                '%s %s l' % (num(x), num(y + s)), '%s %s l' % (num(x - s), num(y)), 'h']
    elif kind == 6:
        ops += ['%s %s m' % (num(x - s * math.sin(a)), num(y + s * math.cos(a))),
                '%s %s l' % (num(x + s * math.sin(a)), num(y - s * math.cos(a)))]
    elif kind == 9:
        p1, p2 = at(x, y, 9 * w, a + math.pi / 3), at(x, y, -9 * w, a + math.pi / 3)
        ops += ['%s %s m' % (num(p1[0]), num(p1[1])), '%s %s l' % (num(p2[0]), num(p2[1]))]
    ops.append('f' if fill_only else ('B' if interior else 'S'))
    return ops


def main():
    pdf = pikepdf.new()
    rows = len(ANGLES) * len(VARIANTS)
    ops = ['%d w' % WIDTH]
    for row in range(rows):
        angle = math.radians(ANGLES[row // len(VARIANTS)])
        interior, fill_only = VARIANTS[row % len(VARIANTS)]
        for kind in range(10):
            x, y = kind * CELL + CELL / 2, row * CELL + CELL / 2
            ops += ending(kind, x, y, angle, WIDTH, interior, fill_only)
    page = pikepdf.Page(pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 10 * CELL, rows * CELL]))
    page.obj.Contents = pdf.make_stream('\n'.join(ops).encode())
    pdf.pages.append(page)

    square = pdf.make_stream(b'1 0 0 rg 10 10 60 60 re f', Type=pikepdf.Name.XObject,
                             Subtype=pikepdf.Name.Form, BBox=[0, 0, 80, 80],
                             Group=pikepdf.Dictionary(S=pikepdf.Name.Transparency))
    state = pikepdf.Dictionary(Type=pikepdf.Name.ExtGState, CA=0.5, ca=0.5)
    second = pikepdf.Page(pikepdf.Dictionary(
        Type=pikepdf.Name.Page, MediaBox=[0, 0, 100, 100],
        Resources=pikepdf.Dictionary(XObject=pikepdf.Dictionary(Sq=square),
                                     ExtGState=pikepdf.Dictionary(R0=state))))
    second.obj.Contents = pdf.make_stream(b'0 0 1 rg 0 40 100 20 re f q 1 0 0 1 10 10 cm /R0 gs /Sq Do Q')
    pdf.pages.append(second)
    pdf.save(sys.argv[1])


if __name__ == '__main__':
    main()

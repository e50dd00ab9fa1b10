#!/usr/bin/python3
# What the TrueType outline tests compare with: for every TrueType font named
# on the command line (of a collection, its first), the line "F <path>", then
# for every glyph with outline data the line "G <gid> <crc>": the CRC-32 of
# the glyph's drawing as fontTools' glyf table gives it (python3-fonttools),
# composites as their components' glyph numbers with the placement the pen
# receives. A drawing is its segments, sorted: straight ones as "L x0 y0 x1
# y1", quadratic ones as the cubic they equal, "C x0 y0 x1 y1 x2 y2 x3 y3",
# with the controls at two thirds towards the quadratic control, each
# coordinate to three decimals, joined by ";". Implied on-curve points lie
# midway between two off-curve points; a contour closes with a straight
# segment back to its start unless it ends there; straight segments of no
# length are left out, as where a contour starts differs. Contours of fewer than
# three points, which enclose nothing, are left out, as the library leaves
# them out.
import sys
import zlib

from fontTools.pens.basePen import BasePen
from fontTools.pens.pointPen import AbstractPointPen, PointToSegmentPen
from fontTools.ttLib import TTFont


def number(value):
    text = "%.3f" % value
    return "0.000" if text == "-0.000" else text


class SegmentPen(BasePen):
    def __init__(self):
        super().__init__(None)
        self.segments = []
        self.start = None

    def _moveTo(self, point):
        self.start = point

    def _lineTo(self, point):
        if tuple(point) != tuple(self._getCurrentPoint()):
            self.segments.append(("L", self._getCurrentPoint(), point))

    def _qCurveToOne(self, control, point):
        start = self._getCurrentPoint()
        k = 2.0 / 3.0
        first = (start[0] + k * (control[0] - start[0]), start[1] + k * (control[1] - start[1]))
        second = (point[0] + k * (control[0] - point[0]), point[1] + k * (control[1] - point[1]))
        self.segments.append(("C", start, first, second, point))

    def _curveToOne(self, p1, p2, p3):
        self.segments.append(("C", self._getCurrentPoint(), p1, p2, p3))

    def _closePath(self):
        current = self._getCurrentPoint()
        if current is not None and self.start is not None and tuple(current) != tuple(self.start):
            self.segments.append(("L", current, self.start))

    def text(self):
        lines = [
            " ".join([segment[0]] + [number(c) for point in segment[1:] for c in point])
            for segment in self.segments
        ]
        return ";".join(sorted(lines))


class ContourFilter(AbstractPointPen):
    """Passes on the contours of three points or more."""

    def __init__(self, pen):
        self.pen = pen
        self.points = []

    def beginPath(self, identifier=None, **kwargs):
        self.points = []

    def addPoint(self, pt, segmentType=None, smooth=False, name=None, identifier=None, **kwargs):
        self.points.append((pt, segmentType, smooth))

    def endPath(self):
        if len(self.points) < 3:
            return
        self.pen.beginPath()
        for pt, segmentType, smooth in self.points:
            self.pen.addPoint(pt, segmentType, smooth)
        self.pen.endPath()

    def addComponent(self, glyphName, transformation, identifier=None, **kwargs):
        self.pen.addComponent(glyphName, transformation)


def composite_text(glyph, order):
    parts = []
    for component in glyph.components:
        a, b, c, d = 1.0, 0.0, 0.0, 1.0
        if hasattr(component, "transform"):
            (a, b), (c, d) = component.transform
        parts.append("K %d %s" % (order[component.glyphName],
                                  " ".join(number(v) for v in (a, b, c, d, component.x, component.y))))
    return ";".join(parts)


def dump(path):
    font = TTFont(path, fontNumber=0, lazy=True)
    glyf = font["glyf"]
    order = {name: gid for gid, name in enumerate(font.getGlyphOrder())}
    print("F " + path)
    for gid, name in enumerate(font.getGlyphOrder()):
        glyph = glyf[name]
        if glyph.numberOfContours == 0:
            continue
        if glyph.isComposite():
            text = composite_text(glyph, order)
        else:
            pen = SegmentPen()
            glyph.drawPoints(ContourFilter(PointToSegmentPen(pen)), glyf)
            text = pen.text()
        print("G %d %d" % (gid, zlib.crc32(text.encode())))


for argument in sys.argv[1:]:
    dump(argument)

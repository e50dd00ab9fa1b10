#!/usr/bin/python3
"""Bounds of paths by fontTools' pens, the reference for the path tests.

Reads paths from the file named on the command line, one operator a line:
  path NAME a b c d e f   a new path drawn through the matrix [a b c d e f]
  m X Y | l X Y | c X1 Y1 X2 Y2 X3 Y3 | h
and writes for each path
  NAME control XMIN YMIN XMAX YMAX tight XMIN YMIN XMAX YMAX
with the bounds of the control points (ControlBoundsPen) and of the curves
themselves (BoundsPen), both through a TransformPen, as %.17g.
"""
import sys

from fontTools.pens.boundsPen import BoundsPen, ControlBoundsPen
from fontTools.pens.transformPen import TransformPen


class Path:
    def __init__(self, name, matrix):
        self.name = name
        self.pens = [ControlBoundsPen(None), BoundsPen(None)]
        self.drawers = [TransformPen(pen, matrix) for pen in self.pens]
        self.open = False

    def move(self, point):
        self.end()
        for drawer in self.drawers:
            drawer.moveTo(point)
        self.open = True

    def line(self, point):
        for drawer in self.drawers:
            drawer.lineTo(point)

    def curve(self, p1, p2, p3):
        for drawer in self.drawers:
            drawer.curveTo(p1, p2, p3)

    def close(self):
        if self.open:
            for drawer in self.drawers:
                drawer.closePath()
        self.open = False

    def end(self):
        if self.open:
            for drawer in self.drawers:
                drawer.endPath()
        self.open = False

    def report(self):
        self.end()
        texts = []
        for label, pen in zip(("control", "tight"), self.pens):
            texts.append(label + " " + " ".join("%.17g" % v for v in pen.bounds))
        print(self.name, " ".join(texts))


def main():
    path = None
    with open(sys.argv[1]) as source:
        for line in source:
            words = line.split()
            if not words:
                continue
            if words[0] == "path":
                if path is not None:
                    path.report()
                path = Path(words[1], tuple(float(v) for v in words[2:8]))
                continue
            numbers = [float(v) for v in words[1:]]
            points = list(zip(numbers[0::2], numbers[1::2]))
            if words[0] == "m":
                path.move(points[0])
            elif words[0] == "l":
                path.line(points[0])
            elif words[0] == "c":
                path.curve(*points)
            elif words[0] == "h":
                path.close()
    if path is not None:
        path.report()


main()

#!/usr/bin/python3
"""Computes, from the annotations of the first page of an input, what a group
made of that page and placed with a matrix gives each annotation, and
compares it with the annotations of the output pages: output page i was
placed with the i-th matrix. Rect, QuadPoints, L, the appearance Matrix, MK R,
stamp Rotate, DA and P follow the placement rules: the matrix's rotation in
whole degrees and its quarter turn, the kept size and orientation about the
anchor of NoZoom and NoRotate annotations (text annotations are both), the
appearances turned by the quarter turn once the rotation reaches 45 degrees,
and the font size of DA scaled by the length of the matrix's first column.
Prints one line per difference, then "checked N".

Usage: placement_expected.py input.pdf output.pdf a,b,c,d,e,f ...
       (needs python3-pikepdf)
"""
import math
import re
import sys

import pikepdf


def mul(first, then):
    a, b, c, d, e, f = first
    A, B, C, D, E, F = then
    return [a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D, e * A + f * C + E, e * B + f * D + F]


def apply(t, x, y):
    return t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]


def rotation(t):
    return math.atan2(t[1], t[0])


def turn(angle):
    return [math.cos(angle), math.sin(angle), -math.sin(angle), math.cos(angle), 0, 0]


def box(t, rect):
    corners = [apply(t, x, y) for x in (rect[0], rect[2]) for y in (rect[1], rect[3])]
    xs, ys = [p[0] for p in corners], [p[1] for p in corners]
    return [min(xs), min(ys), max(xs), max(ys)]


def degrees(t):
    return int(math.degrees(rotation(t))) % 360


def quarter_matrix(angle, bbox):
    return {90: [0, -1, 1, 0, 0, bbox[2]], 180: [-1, 0, 0, -1, bbox[2], bbox[3]],
            270: [0, 1, -1, 0, bbox[3], 0]}.get(angle % 360, [1, 0, 0, 1, 0, 0])


def turned_by(old, q):
    value = old if old < 360 else old % 360
    value += q
    return value if value < 360 else value % 360


def scaled_da(da, s):
    match = re.match(rb"^(.*?\S+\s)(\S+)(\s*Tf.*)$", da, re.S)
    return match.group(1) + b"%f" % (float(match.group(2)) * s) + match.group(3) if match else da


def expected(annot, m):
    subtype = str(annot.Subtype)
    flags = int(annot.get("/F", 0)) | (24 if subtype == "/Text" else 0)
    rect = [float(v) for v in annot.Rect]
    left, bottom, right, top = min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])
    sr = int(annot.get("/Rotate", 0)) if subtype == "/Stamp" else 0
    anchor = {90: (left, bottom), 180: (right, bottom), 270: (right, top)}.get(sr, (left, top))
    t = list(m)
    out = {}
    if flags & 24:
        t = mul([1, 0, 0, 1, anchor[0], anchor[1]], t)
        r = rotation(t)
        t = mul(turn(-r), t)
        if flags & 8:
            t = mul([1 / t[0], 0, 0, 1 / t[3], 0, 0], t)
        if not flags & 16:
            t = mul(turn(r), t)
        t = mul([1, 0, 0, 1, -anchor[0], -anchor[1]], t)
        if flags & 24 == 24:
            x, y = apply(t, *anchor)
            w, h = right - left, top - bottom
            out["Rect"] = {90: [x, y, x + w, y + h], 180: [x - w, y, x, y + h],
                           270: [x - w, y - h, x, y]}.get(sr, [x, y - h, x + w, y])
        else:
            out["Rect"] = box(t, [left, bottom, right, top])
    else:
        out["Rect"] = box(t, [left, bottom, right, top])
    j = degrees(m)
    q = (j + 45) // 90 * 90
    turns = j >= 45 and not flags & 16
    if "/AP" in annot:
        normal = annot.AP.N
        old = [float(v) for v in normal.get("/Matrix", [1, 0, 0, 1, 0, 0])]
        bbox = [float(v) for v in normal.BBox]
        out["AP"] = mul(quarter_matrix(-q, bbox), old) if turns else old
    for key in ("QuadPoints", "L"):
        if "/" + key in annot:
            values = [float(v) for v in annot["/" + key]]
            out[key] = [c for i in range(0, len(values), 2) for c in apply(t, values[i], values[i + 1])]
    if "/DA" in annot:
        out["DA"] = scaled_da(bytes(annot.DA), math.hypot(m[0], m[1]))
    if subtype == "/Widget":
        old = int(annot.MK.get("/R", 0)) if "/MK" in annot else 0
        out["R"] = turned_by(old, q) if turns else (old if "/MK" in annot else None)
    if subtype == "/Stamp":
        out["Rotate"] = turned_by(sr, q) if turns else sr
    return out


def actual(annot):
    out = {"Rect": [float(v) for v in annot.Rect]}
    if "/AP" in annot:
        out["AP"] = [float(v) for v in annot.AP.N.get("/Matrix", [1, 0, 0, 1, 0, 0])]
    for key in ("QuadPoints", "L"):
        if "/" + key in annot:
            out[key] = [float(v) for v in annot["/" + key]]
    if "/DA" in annot:
        out["DA"] = bytes(annot.DA)
    if str(annot.Subtype) == "/Widget":
        out["R"] = int(annot.MK.R) if "/MK" in annot and "/R" in annot.MK else None
    if str(annot.Subtype) == "/Stamp":
        out["Rotate"] = int(annot.get("/Rotate", 0))
    return out


def near(a, b):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(abs(x - y) < 0.01 for x, y in zip(a, b))
    return a == b


source = pikepdf.open(sys.argv[1])
placed = pikepdf.open(sys.argv[2])
matrices = [[float(v) for v in arg.split(",")] for arg in sys.argv[3:]]
checked = 0
for number, (m, page) in enumerate(zip(matrices, placed.pages), 1):
    inputs = list(source.pages[0].Annots)
    outputs = list(page.obj.get("/Annots", []))
    if len(inputs) != len(outputs):
        print("page %d: %d annotations, expected %d" % (number, len(outputs), len(inputs)))
        continue
    for index, (before, after) in enumerate(zip(inputs, outputs)):
        want, got = expected(before, m), actual(after)
        for key in want:
            checked += 1
            if not near(want[key], got.get(key)):
                print("page %d annotation %d %s: %r, expected %r" % (number, index, key, got.get(key), want[key]))
        if after.get("/P") is not None and after.P.objgen != page.obj.objgen:
            print("page %d annotation %d: P is not the page" % (number, index))
print("checked", checked)

#!/usr/bin/python3
# The cases of the destination transform test with the arrays they must give,
# derived from ISO 32000-1, 12.3.2.2 and the placement matrix without the
# library's code: each destination type asks for a view (a point with an
# optional left and top and a magnification, a horizontal or a vertical line,
# a rectangle, or the whole page); the placement maps the input page into
# the target page, showing only its crop box, so a coordinate beyond the crop
# box is moved to its edge first (under the identity nothing is moved). A
# horizontal line stays horizontal only while the placement keeps the x axis
# horizontal; otherwise it is a vertical line through the image of a point of
# it. What the input leaves unchanged (null) stays unchanged on the axis the
# input coordinate now lies on. A magnification scales with the placement;
# 0 (keep the current one) stays 0. The bounding-box variants become the
# plain ones, and every other type shows the whole page.
#
# One line per case: name|input|a b c d e f|rotation|crop|expected, where
# input is "none" (no array) or the type (or "-" for none) and elements 2 on,
# and expected is the type and elements 2 on; "null" is a null element.
import math

CROP = (0.0, 0.0, 612.0, 792.0)


def rotation_matrix(degrees, scale=1.0, tx=0.0, ty=0.0):
    radians = math.radians(degrees)
    cos = round(math.cos(radians), 12)
    sin = round(math.sin(radians), 12)
    return (scale * cos, scale * sin, -scale * sin, scale * cos, tx, ty)


IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)


def is_identity(m):
    return m == IDENTITY


def clamp(value, low, high):
    return max(low, min(high, value))


def apply(m, x, y, crop):
    if is_identity(m):
        return x, y
    x = clamp(x, crop[0], crop[2])
    y = clamp(y, crop[1], crop[3])
    a, b, c, d, e, f = m
    return a * x + c * y + e, b * x + d * y + f


def keeps_axes(m):
    # The image of the x axis is horizontal.
    return abs(m[1]) < 1e-9


def number(value):
    return 0.0 if value is None else value


def expected(dest, m, crop):
    if dest is None or dest[0] is None:
        return ["Fit"]
    kind, values = dest[0], list(dest[1:])

    def at(i):
        return values[i] if i < len(values) else None

    if kind == "XYZ":
        left, top, zoom = at(0), at(1), at(2)
        x, y = apply(m, number(left), number(top), crop)
        # Which input coordinate each output axis comes from.
        x_from_left = abs(m[0]) >= abs(m[2])
        x_present = (left if x_from_left else top) is not None
        y_present = (top if x_from_left else left) is not None
        scale = math.hypot(m[0], m[1])
        out_zoom = None if zoom is None else (zoom if zoom == 0 else zoom * scale)
        return ["XYZ", x if x_present else None, y if y_present else None, out_zoom]
    if kind in ("FitH", "FitBH"):
        top = at(0)
        x, y = apply(m, 0.0, number(top), crop)
        if keeps_axes(m):
            return ["FitH", None if top is None else y]
        return ["FitV", None if top is None else x]
    if kind in ("FitV", "FitBV"):
        left = at(0)
        x, y = apply(m, number(left), 0.0, crop)
        if keeps_axes(m):
            return ["FitV", None if left is None else x]
        return ["FitH", None if left is None else y]
    if kind == "FitR":
        left, bottom, right, top = (number(at(i)) for i in range(4))
        if is_identity(m):
            return ["FitR", left, bottom, right, top]
        corners = [apply(m, x, y, crop) for x in (left, right) for y in (bottom, top)]
        xs = [p[0] for p in corners]
        ys = [p[1] for p in corners]
        return ["FitR", min(xs), min(ys), max(xs), max(ys)]
    if kind == "FitB":
        return ["FitB"]
    return ["Fit"]


def token(value):
    if value is None:
        return "null"
    if isinstance(value, str):
        return value
    return repr(float(value))


def line(name, dest, m, rotation, crop=CROP):
    if dest is None:
        source = "none"
    else:
        source = " ".join(["-" if dest[0] is None else dest[0]] + [token(v) for v in dest[1:]])
    result = " ".join(token(v) for v in expected(dest, m, crop))
    matrix = " ".join(token(v) for v in m)
    print(f"{name}|{source}|{matrix}|{rotation}|{' '.join(token(v) for v in crop)}|{result}")


EACH_TYPE = [
    ("XYZ", 100.0, 700.0, 2.0),
    ("XYZ", 100.0, None, 2.0),
    ("XYZ", None, 700.0, None),
    ("Fit",),
    ("FitH", 700.0),
    ("FitH", None),
    ("FitV", 50.0),
    ("FitR", 10.0, 20.0, 300.0, 400.0),
    ("FitB",),
    ("FitBH", 600.0),
    ("FitBV", 80.0),
]


def main():
    # Under the identity nothing is clamped and nulls stay.
    for dest in EACH_TYPE + [("XYZ", -50.0, 900.0, 1.0), ("FitR", 10.0, None, 300.0, 400.0)]:
        line("identity", dest, IDENTITY, 0)
    # A corner outside the crop box is moved to its edge once the matrix
    # moves anything; null left is still written as null.
    shift = (1.0, 0.0, 0.0, 1.0, 10.0, 20.0)
    for dest in [("XYZ", -50.0, 900.0, 3.0), ("XYZ", None, 900.0, 3.0), ("FitH", 900.0), ("FitV", -5.0),
                 ("FitR", -10.0, 20.0, 700.0, 900.0), ("FitR", 10.0, None, 300.0, 400.0)]:
        line("translation", dest, shift, 0)
    # A half scale halves the magnification; 0 stays 0.
    half = (0.5, 0.0, 0.0, 0.5, 30.0, 40.0)
    for dest in [("XYZ", 100.0, 700.0, 2.0), ("XYZ", 100.0, 700.0, 0.0), ("XYZ", None, 700.0, 2.0)]:
        line("half", dest, half, 0)
    # Every type under the four quarter turns, scaled and moved.
    for degrees in (0, 90, 180, 270):
        m = rotation_matrix(degrees, 0.75, 100.0, 50.0)
        for dest in EACH_TYPE:
            line(f"turn{degrees}", dest, m, degrees)
    # Turns given out of 0 to 359 are the same turns.
    for degrees in (-90, 450, -270):
        m = rotation_matrix(degrees, 1.0, 300.0, 0.0)
        for dest in [("FitH", 700.0), ("FitV", 50.0), ("XYZ", 100.0, None, 2.0)]:
            line(f"turn{degrees}", dest, m, degrees)
    # Types the table does not know, a type missing, no array at all.
    for dest in [("Foo", 1.0, 2.0), ("xyz", 1.0, 2.0, 3.0), (None,), None]:
        line("unknown", dest, rotation_matrix(90, 1.0, 10.0, 0.0), 90)


main()

"""Reads the files of c_api_content with mutool and pikepdf.

usage: check_content.py trace PAGE CURVES
         mutool draw -F trace of PAGE (a Letter page) holds the
         curved paths of CURVES (written by c_api_content) in their order, in
         a space of the matrix CURVES names: the transformation matches to
         1e-6, and each coordinate to the rounding of the content's numbers
         (five significant digits) plus 1e-6; prints the largest difference
         in the path's space and on the page.
       check_content.py pdfa PDFA2B PDFA1B
         PDFA2B's page has a transparency group, its colours are calibrated or
         ICC-based and its half alpha multiplies; PDFA1B's page has neither
         group nor transparency and its colours are calibrated too.
Exits 1 on any failure. Needs mupdf-tools and python3-pikepdf."""
import math
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pikepdf

PAGE_HEIGHT = 792
PATHS = ("fill_path", "stroke_path", "clip_path")


def expected_curves(path):
    with open(path) as lines:
        matrix = [float(v) for v in next(lines).split()[1:]]
        points = [(kind, float(x), float(y)) for kind, x, y in (line.split() for line in lines)]
    a, b, c, d, e, f = matrix
    # Logical page space to mupdf's device space: y down from the top.
    return [a, -b, c, -d, e, PAGE_HEIGHT - f], points


def traced_points(page, transform):
    trace = subprocess.run(["mutool", "draw", "-F", "trace", "-o", "-", page, "1"], check=True,
                           capture_output=True).stdout
    points, transforms = [], set()
    for element in ElementTree.fromstring(trace).iter():
        if element.tag not in PATHS:
            continue
        matrix = [float(v) for v in element.get("transform").split()]
        transforms.add(tuple(matrix))
        if max(abs(m - t) for m, t in zip(matrix, transform)) > 1e-6:
            continue
        for step in element:
            names = {"moveto": ("m", ["x"]), "lineto": ("l", ["x"]), "curveto": ("c", ["x1", "x2", "x3"])}
            if step.tag in names:
                kind, xs = names[step.tag]
                points += [(kind, float(step.get(x)), float(step.get("y" + x[1:]))) for x in xs]
    return points, transforms


def rounding(value):
    """Half a unit of the fifth significant digit the content writes, at
    least that of a number below 1 (five decimals)."""
    magnitude = math.floor(math.log10(abs(value))) if value != 0 else -1
    return 0.5 * 10 ** (max(magnitude, -1) - 4) + 1e-6


def check_trace(page, curves):
    transform, expected = expected_curves(curves)
    found, transforms = traced_points(page, transform)
    if len(found) != len(expected) or [k for k, _, _ in found] != [k for k, _, _ in expected]:
        print("trace: %d points, %d expected, transforms %s" % (len(found), len(expected), sorted(transforms)))
        return False
    largest, ok = 0.0, True
    for (kind, x, y), (_, ex, ey) in zip(found, expected):
        for value, wanted in ((x, ex), (y, ey)):
            largest = max(largest, abs(value - wanted))
            if abs(value - wanted) > rounding(wanted):
                print("trace: %s %.9g, expected %.9g" % (kind, value, wanted))
                ok = False
    scale = math.hypot(transform[0], transform[1])
    print("trace: %d points, largest difference %.3g (%.3g on the page)" % (len(found), largest, largest * scale))
    return ok


DEVICE_SPACES = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK"}
DEVICE_OPERATORS = {"g", "G", "rg", "RG", "k", "K"}


OPENED = []


def page_of(path):
    OPENED.append(pikepdf.open(path))
    return OPENED[-1].pages[0]


# The calibrated spaces that stand for device gray and RGB in PDF/A.
WHITE_POINT = [0.9505, 1, 1.089]
CALIBRATED = {
    "/CalGray": {"/WhitePoint": WHITE_POINT, "/Gamma": 2.2},
    "/CalRGB": {"/WhitePoint": WHITE_POINT, "/Gamma": [2.2] * 3,
                "/Matrix": [0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505]},
}


def numbers(value):
    return [float(v) for v in value] if isinstance(value, pikepdf.Array) else float(value)


def is_calibrated(space):
    family = str(space[0]) if isinstance(space, pikepdf.Array) else str(space)
    if family == "/ICCBased":
        return int(space[1].N) in (3, 4)
    entries = CALIBRATED.get(family)
    return entries is not None and all(numbers(space[1].get(key, 0)) == value for key, value in entries.items())


def colours_are_calibrated(name, page):
    ok = True
    spaces = page.Resources.get("/ColorSpace", pikepdf.Dictionary())
    for key, space in spaces.items():
        if not is_calibrated(space):
            print("%s: colour space %s is %s" % (name, key, repr(space)))
            ok = False
    for operands, operator in pikepdf.parse_content_stream(page):
        op = str(operator)
        if op in DEVICE_OPERATORS or (op in ("cs", "CS") and str(operands[0]) in DEVICE_SPACES):
            print("%s: device colour by %s %s" % (name, operands, op))
            ok = False
    return ok


def transparencies(page):
    states = page.Resources.get("/ExtGState", pikepdf.Dictionary())
    return [(float(s.get("/ca", 1)), float(s.get("/CA", 1)), str(s.get("/BM", "/Normal")))
            for _, s in states.items()]


def check_pdfa(pdfa2b, pdfa1b):
    ok = True
    page = page_of(pdfa2b)
    group = page.obj.get("/Group")
    if group is None or group.get("/S") != pikepdf.Name.Transparency:
        print("pdfa2b: page group %s" % group)
        ok = False
    if (0.5, 0.5, "/Multiply") not in transparencies(page):
        print("pdfa2b: graphics states %s" % transparencies(page))
        ok = False
    ok = colours_are_calibrated("pdfa2b", page) and ok
    page = page_of(pdfa1b)
    if "/Group" in page.obj or any(state != (1, 1, "/Normal") for state in transparencies(page)):
        print("pdfa1b: group %s, graphics states %s" % (page.obj.get("/Group"), transparencies(page)))
        ok = False
    return colours_are_calibrated("pdfa1b", page) and ok


if __name__ == "__main__":
    passed = check_trace(*sys.argv[2:4]) if sys.argv[1] == "trace" else check_pdfa(*sys.argv[2:4])
    sys.exit(0 if passed else 1)

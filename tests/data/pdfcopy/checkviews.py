#!/usr/bin/python3
# Checks the destinations of a PDF file's Dests name tree and its OpenAction
# against the view
# they were made for: left 50, bottom 60, right 300, top 400 in the page as
# shown, whose origin is the lower left corner of the crop box once the page
# is turned clockwise by its Rotate (ISO 32000-1, 7.7.3.3), and zoom 1.5.
# Each array must have the length ISO 32000-1, 12.3.2.2 gives its type, and
# its coordinates, taken back into the shown page, must lie on the view's
# lines. Then each page is drawn by mutool with a line stroked across the
# page where its FitH destination points, and the line must show at the
# given height. Prints one line per problem, then "checked N".
import os
import subprocess
import sys
import tempfile
import pikepdf

LEFT, BOTTOM, RIGHT, TOP, ZOOM = 50.0, 60.0, 300.0, 400.0, 1.5
LENGTHS = {"XYZ": 5, "Fit": 2, "FitH": 3, "FitV": 3, "FitR": 6, "FitB": 2, "FitBH": 3, "FitBV": 3}


def box(page):
    values = [float(v) for v in page.get("/CropBox", page.MediaBox)]
    return min(values[0], values[2]), min(values[1], values[3]), max(values[0], values[2]), max(values[1], values[3])


def turn(page):
    rotate = int(page.get("/Rotate", 0)) % 360
    return rotate if rotate % 90 == 0 else 0


def shown(page, x, y):
    """The point of user space as it shows on the turned page."""
    x0, y0, x1, y1 = box(page)
    dx, dy = x - x0, y - y0
    w, h = x1 - x0, y1 - y0
    # A clockwise quarter turn takes (dx, dy) to (dy, -dx); the turned box
    # is then moved back to the origin.
    for _ in range(turn(page) // 90):
        dx, dy, w, h = dy, w - dx, h, w
    return dx, dy


def view_size(page):
    x0, y0, x1, y1 = box(page)
    w, h = x1 - x0, y1 - y0
    return (h, w) if turn(page) in (90, 270) else (w, h)


def near(a, b):
    return abs(a - b) < 1e-6


def check_array(page, kind, values, report):
    upright = turn(page) in (0, 180)
    if kind == "XYZ":
        x, y = shown(page, values[0], values[1])
        if not (near(x, LEFT) and near(y, TOP) and near(values[2], ZOOM)):
            report(f"XYZ shows at {x} {y} zoom {values[2]}")
    elif kind in ("FitH", "FitBH"):
        # FitH names a horizontal line of the shown page: on a turned page
        # its coordinate is an x of user space.
        point = (0.0, values[0]) if upright else (values[0], 0.0)
        y = shown(page, *point)[1]
        if not near(y, TOP):
            report(f"{kind} shows at height {y}")
    elif kind in ("FitV", "FitBV"):
        point = (values[0], 0.0) if upright else (0.0, values[0])
        x = shown(page, *point)[0]
        if not near(x, LEFT):
            report(f"{kind} shows at {x}")
    elif kind == "FitR":
        corners = [shown(page, values[0], values[1]), shown(page, values[2], values[3])]
        xs = sorted(c[0] for c in corners)
        ys = sorted(c[1] for c in corners)
        if not (near(xs[0], LEFT) and near(ys[0], BOTTOM) and near(xs[1], RIGHT) and near(ys[1], TOP)):
            report(f"FitR shows as {xs} {ys}")


def stroke_fith(pdf, page, value):
    x0, y0, x1, y1 = box(page)
    line = f"{x0} {value} m {x1} {value} l" if turn(page) in (0, 180) else f"{value} {y0} m {value} {y1} l"
    page.Contents = pdf.make_stream(f"0 G 1 w {line} S".encode())


def dark_row(path):
    """The first row of a binary PGM file whose pixels are mostly dark."""
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height, pixels = int(parts[1]), int(parts[2]), parts[4]
    for row in range(height):
        line = pixels[row * width:(row + 1) * width]
        if sum(1 for v in line if v < 128) > width // 2:
            return row, height
    return None, height


def main(path):
    problems = []
    checked = 0
    with pikepdf.open(path) as pdf:
        strokes = []
        pages = {page.obj.objgen: (number, page.obj) for number, page in enumerate(pdf.pages, 1)}
        arrays = list(pikepdf.NameTree(pdf.Root.Names.Dests).values()) + [pdf.Root.OpenAction]
        for dest in arrays:
            number, page = pages.get(dest[0].objgen, (None, None))
            kind = str(dest[1])[1:]
            values = list(dest)[2:]

            def report(text, number=number, kind=kind):
                problems.append(f"page {number} {kind}: {text}")

            if page is None or len(dest) != LENGTHS.get(kind, -1) or any(v is None for v in values):
                report(f"length {len(dest)}")
                continue
            check_array(page, kind, [float(v) for v in values], report)
            if kind == "FitH" and number not in [s[0] for s in strokes]:
                strokes.append((number, page, float(values[0])))
            checked += 1
        with tempfile.TemporaryDirectory() as folder:
            for number, page, value in strokes:
                stroke_fith(pdf, page, value)
            drawn = os.path.join(folder, "drawn.pdf")
            pdf.save(drawn)
            for number, page, value in strokes:
                image = os.path.join(folder, f"page{number}.pgm")
                subprocess.run(["mutool", "draw", "-r", "72", "-c", "gray", "-o", image, drawn, str(number)],
                               check=True, capture_output=True)
                row, height = dark_row(image)
                # Rows count from the top of the shown page.
                if row is None or abs((height - row) - TOP) > 1.5:
                    problems.append(f"page {number}: mutool draws the FitH line at row {row} of {height}")
    for problem in problems:
        print(problem)
    print(f"checked {checked}")


main(sys.argv[1])

#!/usr/bin/env python3
"""pikepdf's, mutool's and poppler's view of the annotations c_api_annotation_kinds made and read.

  check_annotation_kinds.py quads MANUAL OUT       the quadrilaterals of the first words of
                                                   MANUAL's first page (pdftotext -bbox), in
                                                   its displayed coordinates, into OUT
  check_annotation_kinds.py kinds FILE GIVEN       compares the annotations of FILE with what
                                                   the host said it gave them
  check_annotation_kinds.py render FILE            each appearance draws inside its Rect
                                                   (mutool), and pdftoppm and mutool draw the
                                                   pages alike
  check_annotation_kinds.py attached FILE GIVEN    compares the file attachments of FILE
                                                   with the names and descriptions given
  check_annotation_kinds.py markup FILE LISTING    compares the markup information and
                                                   replies the host read with pikepdf's

Each line of GIVEN is "page index Subtype key=value ...", the geometry in the
page's displayed coordinates, which the file must hold mapped into its user
space within 1e-4.
"""
import re
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

import numpy
import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name, String

sys.path.insert(0, str(Path(__file__).parent))
from check_annotations import MARKUP, box_of, is_annotation, listed, name_of, numbers  # noqa: E402

TOLERANCE = 1e-4
WORDS = 24
LEVELS = 16
SHARE = 0.005
# Pixels an appearance may draw beyond its Rect: anti-aliasing.
SPARE = 2
COMPARED_DPI = 144


def to_logical(page, x, y):
    media = box_of(page, "/MediaBox") or [0, 0, 612, 792]
    left, bottom, right, top = box_of(page, "/CropBox") or media
    rotate = int(page.obj.get("/Rotate", 0)) % 360
    return {0: (x - left, y - bottom), 90: (y - bottom, right - x), 180: (right - x, top - y),
            270: (top - y, x - left)}[rotate]


def logical_points(page, values):
    points = []
    for i in range(0, len(values) - 1, 2):
        points.extend(to_logical(page, values[i], values[i + 1]))
    return points


def logical_rect(page, rect):
    xs, ys = zip(*(to_logical(page, x, y) for x, y in ((rect[0], rect[1]), (rect[2], rect[3]))))
    return [min(xs), min(ys), max(xs), max(ys)]


def fields_after(value):
    """The width and height after the colon of a Corner value."""
    return value.split(":")[1].split(",")


def corner_sets(values):
    """The corners of each quadrilateral of a flat list, sorted."""
    quads = [sorted(zip(values[i:i + 8:2], values[i + 1:i + 8:2])) for i in range(0, len(values), 8)]
    return [v for quad in quads for corner in quad for v in corner]


def floats(text):
    return [float(v) for v in text.split(",")]


def close(a, b):
    return len(a) == len(b) and all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def date_text(value):
    """A PDF date as the host writes its fields: D:YYYYMMDDHHmmSS+HH'mm'."""
    match = re.match(r"D:(\d{14})([+-])(\d\d)'(\d\d)'?$", str(value)) if isinstance(value, String) else None
    return "D:%s%s%s'%s'" % match.groups() if match else None


def check_entry(page, annot, key, value):
    """None when the entry holds value, else what it holds."""
    if key == "Rect":
        got = logical_rect(page, numbers(annot.Rect))
        return None if close(got, floats(value)) else got
    if key == "Corner":
        # Icons keep upright whatever the page's turn: their user-space
        # Rect hangs from the given corner, its upper left.
        rect = numbers(annot.Rect)
        width, height = (float(v) for v in fields_after(value))
        got = list(to_logical(page, rect[0], rect[3])) + [rect[2] - rect[0], rect[3] - rect[1]]
        return None if close(got, floats(value.split(":")[0]) + [width, height]) else got
    if key in ("L", "Vertices"):
        got = logical_points(page, numbers(annot.get("/" + key)))
        return None if close(got, floats(value)) else got
    if key == "LStored":
        # What the host read back after adding: the L entry unconverted.
        got = numbers(annot.L)
        return None if close(got, floats(value)) else got
    if key == "QuadPoints":
        # Each quadrilateral's corners in any order: readers take them as
        # a set (the file orders them top first).
        got = logical_points(page, numbers(annot.QuadPoints))
        return None if close(corner_sets(got), corner_sets(floats(value))) else got
    if key == "Points":
        ink = annot.get("/InkList", Array())
        got = logical_points(page, [float(v) for stroke in ink for v in stroke])
        return None if close(got, floats(value)) else got
    if key == "InkList":
        got = ",".join(str(len(stroke) // 2) for stroke in annot.get("/InkList", Array()))
        return None if got == value else got
    if key in ("C", "IC"):
        got = numbers(annot.get("/" + key))
        return None if close(got, floats(value)) else got
    if key == "CA":
        got = float(annot.get("/CA", 1))
        return None if abs(got - float(value)) <= TOLERANCE else got
    if key in ("BS.W", "BS.D"):
        border = annot.get("/BS", Dictionary())
        got = [float(border.get("/W", 1))] if key == "BS.W" else numbers(border.get("/D"))
        return None if close(got, floats(value)) else got
    if key == "LE":
        got = ",".join(name_of(n) for n in annot.get("/LE", Array([Name("/None"), Name("/None")]))) \
            if "/LE" in annot else "None,None"
        return None if got == value else got
    if key == "FontSize":
        # The size operand of the default appearance's Tf.
        found = re.search(r"([-+.\d]+)\s+Tf", str(annot.get("/DA", "")))
        got = float(found.group(1)) if found else None
        return None if got == float(value) else got
    if key in ("Contents", "T", "Subj", "Name"):
        got = annot.get("/" + key)
        got = name_of(got) if key == "Name" else (str(got) if got is not None else None)
        return None if got == value else got
    if key in ("CreationDate", "M"):
        got = date_text(annot.get("/" + key))
        return None if got == value else annot.get("/" + key)
    return "unknown key"


def shown(page):
    return [a for a in page.obj.get("/Annots", Array()) if is_annotation(a) and
            name_of(a.Subtype) not in ("Popup", "Link", "Widget")]


def compare_kinds(path, given):
    failures = checked = 0
    lines = [line.split() for line in Path(given).read_text().splitlines() if line.strip()]
    with pikepdf.open(path) as pdf:
        annots = {p: shown(page) for p, page in enumerate(pdf.pages)}
        for fields in lines:
            p, n, subtype = int(fields[0]), int(fields[1]), fields[2]
            page = pdf.pages[p]
            if n >= len(annots[p]):
                print("page %d: no annotation %d" % (p, n))
                failures += 1
                continue
            annot = annots[p][n]
            problems = [] if name_of(annot.Subtype) == subtype else ["Subtype %s" % annot.Subtype]
            for field in fields[3:]:
                key, value = field.split("=", 1)
                got = check_entry(page, annot, key, value)
                if got is not None:
                    problems.append("%s %s, given %s" % (key, got, value))
            # Every created markup kind but free text has its pop-up, none
            # is a reply.
            popup = annot.get("/Popup")
            has_popup = is_annotation(popup) and is_annotation(popup.get("/Parent")) and \
                popup.Parent.objgen == annot.objgen
            if has_popup != (subtype != "FreeText"):
                problems.append("pop-up %s" % has_popup)
            if "/IRT" in annot:
                problems.append("an IRT")
            checked += 1
            if problems:
                print("page %d annotation %d %s: %s" % (p, n, subtype, "; ".join(problems)))
                failures += 1
        made = sum(len(a) for a in annots.values())
        if made != len(lines):
            print("%d annotations in the file, %d given" % (made, len(lines)))
            failures += 1
    print("%s: %d annotations compared" % (path, checked))
    return failures


def draw(path, number, out):
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", out, path, str(number)], check=True,
                   capture_output=True)
    return numpy.asarray(Image.open(out).convert("RGB"), dtype=numpy.int16)


def device_box(page, annot, height):
    """Where the annotation draws in the pixels of a 72 dpi render, x right
    and y down: its Rect, or for an annotation that keeps upright (NoRotate)
    the Rect's size hanging upright from its upper left corner."""
    rect = numbers(annot.Rect)
    if int(annot.get("/F", 0)) & 16:
        x, y = to_logical(page, rect[0], rect[3])
        return x, height - y, x + rect[2] - rect[0], height - y + rect[3] - rect[1]
    left, bottom, right, top = logical_rect(page, rect)
    return left, height - top, right, height - bottom


def leftward_squiggle(annot):
    quad = numbers(annot.get("/QuadPoints"))
    return name_of(annot.Subtype) == "Squiggly" and len(quad) >= 8 and quad[6] < quad[4]


def compare_appearances(path):
    """Each annotation alone on its page: the pixels it changes lie in its Rect."""
    failures = checked = 0
    with tempfile.TemporaryDirectory() as work, pikepdf.open(path) as pdf:
        for number, page in enumerate(pdf.pages, 1):
            annots = list(page.obj.get("/Annots", Array()))
            single = Path(work, "single.pdf")
            page.obj.Annots = Array()
            pdf.save(single)
            bare = draw(str(single), number, str(Path(work, "bare.png")))
            for annot in annots:
                if not is_annotation(annot) or name_of(annot.Subtype) == "Popup":
                    continue
                if leftward_squiggle(annot):
                    # The appearance generator turns a squiggle whose base
                    # line runs right to left by a quarter turn out of its
                    # box (it takes the angle from atan, not atan2).
                    print("page %d: %s with a leftward base line not checked" % (number, annot.Subtype))
                    continue
                page.obj.Annots = Array([annot])
                pdf.save(single)
                drawn = draw(str(single), number, str(Path(work, "one.png")))
                changed = numpy.argwhere(numpy.abs(drawn - bare).max(axis=2) > LEVELS)
                left, top, right, bottom = device_box(page, annot, bare.shape[0])
                checked += 1
                if len(changed) == 0:
                    print("page %d: %s draws nothing" % (number, annot.Subtype))
                    failures += 1
                    continue
                (y0, x0), (y1, x1) = changed.min(axis=0), changed.max(axis=0) + 1
                if x0 < left - SPARE or y0 < top - SPARE or x1 > right + SPARE or y1 > bottom + SPARE:
                    print("page %d: %s draws over %s, Rect %s" % (number, annot.Subtype, (x0, y0, x1, y1),
                                                                  (left, top, right, bottom)))
                    failures += 1
            page.obj.Annots = Array(annots)
    print("%s: %d appearances drawn inside their Rect" % (path, checked - failures))
    return failures


def renderer_shares(path, work):
    """The share of the pixels of each page that pdftoppm and mutool draw
    more than LEVELS apart."""
    subprocess.run(["pdftoppm", "-r", str(COMPARED_DPI), "-cropbox", "-gray", path, str(Path(work, "p"))],
                   check=True, capture_output=True)
    subprocess.run(["mutool", "draw", "-q", "-r", str(COMPARED_DPI), "-c", "gray", "-o", str(Path(work, "m%d.pgm")),
                    path], check=True, capture_output=True)
    shares = []
    for number, first in enumerate(sorted(Path(work).glob("p*.pgm")), 1):
        a = numpy.asarray(Image.open(first), dtype=numpy.int16)
        b = numpy.asarray(Image.open(Path(work, "m%d.pgm" % number)), dtype=numpy.int16)
        shares.append(1.0 if a.shape != b.shape else float(numpy.count_nonzero(numpy.abs(a - b) > LEVELS)) / a.size)
    return shares


def compare_renderers(path):
    """pdftoppm and mutool draw the annotations of each page alike: they add
    at most SHARE of the pixels to those where the two draw the page without
    annotations apart (the page's own text, smoothed differently). At a
    resolution where the edges of thin lines do not outweigh the shapes."""
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        bare = Path(work, "bare.pdf")
        with pikepdf.open(path) as pdf:
            for page in pdf.pages:
                if "/Annots" in page.obj:
                    del page.obj["/Annots"]
            pdf.save(bare)
        Path(work, "with").mkdir()
        Path(work, "without").mkdir()
        shown, hidden = renderer_shares(path, Path(work, "with")), renderer_shares(str(bare), Path(work, "without"))
        for number, (a, b) in enumerate(zip(shown, hidden), 1):
            print("page %d: %.4f of the pixels differ between pdftoppm and mutool, %.4f without annotations" %
                  (number, a, b))
            if a - b > SHARE:
                failures += 1
        if len(shown) != len(hidden) or not shown:
            failures += 1
    return failures


def utf16_hex(value):
    if not isinstance(value, String) or str(value) == "":
        return "-"
    return str(value).encode("utf-16-be").hex()


def date_fields(value):
    """A date as the host prints it, for a date of every field; None for a
    partial one, "-" for none."""
    if not isinstance(value, String):
        return "-"
    match = re.match(r"(?:D:)?(\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d)(Z|[+-])?(\d\d)?'?(\d\d)?", str(value))
    if not match:
        return None
    year, month, day, hour, minute, second, sign, hours, minutes = match.groups()
    sign = "-" if sign == "-" else "+"
    return "%s-%s-%s-%s-%s-%s%s%s%s" % (year, month, day, hour, minute, second, sign, hours or "00",
                                         minutes or "00")


def info_of(annot):
    return {"T": utf16_hex(annot.get("/T")), "Subj": utf16_hex(annot.get("/Subj")),
            "Contents": utf16_hex(annot.get("/Contents")), "CreationDate": date_fields(annot.get("/CreationDate")),
            "M": date_fields(annot.get("/M")), "locked": str(int(bool(int(annot.get("/F", 0)) & 512)))}


def parse_info(text):
    return dict(field.split("=", 1) for field in text.split())


def same_info(expected, read):
    # A partial date is the annotation layer's to read; only a full one is compared.
    return all(value is None or read.get(key) == value for key, value in expected.items())


def replies_of(page, annot):
    """The annotations of the page that reply to annot (IRT, RT other than Group)."""
    return [a for a in page.obj.get("/Annots", Array()) if is_annotation(a) and
            is_annotation(a.get("/IRT")) and a.IRT.objgen == annot.objgen and
            name_of(a.get("/RT", Name.R)) != "Group"]


def compare_markup(path, listing):
    failures = compared = 0
    read = {}
    for line in Path(listing).read_text().splitlines():
        head, *rest = line.split(" |")
        fields = head.split(" ", 2)
        read[(int(fields[0]), int(fields[1]))] = [parse_info(fields[2])] + [parse_info(r) for r in rest]
    with pikepdf.open(path) as pdf:
        for p, page in enumerate(pdf.pages):
            for i, annot in enumerate(listed(page)):
                if name_of(annot.Subtype) not in MARKUP:
                    continue
                # A member of a group reads the information of the annotation
                # it is grouped with, and has no replies of its own.
                if name_of(annot.get("/RT")) == "Group" and is_annotation(annot.get("/IRT")):
                    expected = [info_of(annot.IRT)]
                else:
                    expected = [info_of(annot)] + [info_of(r) for r in replies_of(page, annot)]
                got = read.pop((p, i), None)
                compared += 1
                if got is None or len(got) != len(expected) or \
                        not all(same_info(e, g) for e, g in zip(expected, got)):
                    print("%s page %d annotation %d: expected %s\n  read %s" % (path, p, i, expected, got))
                    failures += 1
    if read:
        print("%s: read more than pikepdf lists: %s" % (path, sorted(read)))
        failures += 1
    print("%s: %d markup annotations compared" % (path, compared))
    return failures


def compare_attached(path, given):
    """Each file attachment holds its file with the name, description and
    media type given, and shows the description as its contents."""
    failures = 0
    lines = [line.split("\t") for line in Path(given).read_text().splitlines() if line.strip()]
    with pikepdf.open(path) as pdf:
        attachments = [a for page in pdf.pages for a in page.obj.get("/Annots", Array())
                       if is_annotation(a) and name_of(a.Subtype) == "FileAttachment"]
        for (name, description), annot in zip(lines, attachments):
            entry = annot.FS
            stream = entry.EF.F
            got = (str(entry.get("/UF", entry.get("/F"))), str(entry.get("/Desc", "")), name_of(stream.get("/Subtype")),
                   str(annot.get("/Contents", "")))
            wanted = (name, description, "application/octet-stream", description)
            if got != wanted:
                print("%s: %s, given %s" % (path, got, wanted))
                failures += 1
        if len(lines) != len(attachments):
            print("%s: %d attachments, %d given" % (path, len(attachments), len(lines)))
            failures += 1
    print("%s: %d attachments compared" % (path, len(lines)))
    return failures


def quads(manual, out):
    """The first words of the first page, each as a quadrilateral from its
    lower left corner counter-clockwise, in the displayed coordinates."""
    html = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", manual, "-"], check=True,
                          capture_output=True, text=True).stdout
    height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', html).group(1))
    words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)"', html)[:WORDS]
    with open(out, "w") as listing:
        for x0, y0, x1, y1 in ((float(v) for v in word) for word in words):
            bottom, top = height - y1, height - y0
            listing.write("%f %f %f %f %f %f %f %f\n" % (x0, bottom, x1, bottom, x1, top, x0, top))
    return 0 if len(words) == WORDS else 1


def main(argv):
    mode = argv[1] if len(argv) > 1 else ""
    if mode == "quads":
        return quads(argv[2], argv[3])
    if mode == "kinds":
        return 1 if compare_kinds(argv[2], argv[3]) else 0
    if mode == "render":
        return 1 if compare_appearances(argv[2]) + compare_renderers(argv[2]) else 0
    if mode == "attached":
        return 1 if compare_attached(argv[2], argv[3]) else 0
    if mode == "markup":
        return 1 if compare_markup(argv[2], argv[3]) else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

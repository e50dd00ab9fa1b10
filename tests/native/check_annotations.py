#!/usr/bin/env python3
"""pikepdf's view of the annotation lists of the C interface.

  check_annotations.py make FOLDER          writes kinds.pdf (every subtype, pop-ups with a
                                            parent, replies, flags and names on pages turned
                                            by 0, 90, 180 and 270 degrees) and many.pdf
                                            (a page of 10,000 sticky notes) into FOLDER
  check_annotations.py list FILE LISTING    compares what c_api_annotations listed with
                                            the annotations a reader lists
  check_annotations.py copy FILE OUT        compares the copied annotations of OUT with
                                            FILE's and the renders of both

A page lists its annotations in /Annots order without links, widgets,
pop-ups that have a parent and markup annotations that reply to another
(IRT without RT Group). Each listed line of c_api_annotations is

  page index type left bottom right top hidden noprint nozoom norotate id paint popup

with the rectangle in the page's displayed coordinates, the id in hexadecimal
UTF-8 ("-" for none), the paint as count:components:alpha ("-" for a kind
without paint) and the pop-up as 0 or 1 ("-" for a kind without).
"""
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

import numpy
import pikepdf
from PIL import Image
from pikepdf import Array, Dictionary, Name, String

MARKUP = {"Text", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight", "Underline",
          "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "FileAttachment", "Sound"}
PREDEFINED = {"Approved", "Experimental", "NotApproved", "AsIs", "Expired", "NotForPublicRelease",
              "Confidential", "Final", "Sold", "Departmental", "ForComment", "TopSecret", "Draft",
              "ForPublicRelease"}
# The handle type of each subtype; a stamp is a text stamp (5) or a custom one (6).
TYPES = {"Text": 2, "FreeText": 7, "Line": 9, "Square": 13, "Circle": 14, "Polygon": 12, "PolyLine": 11,
         "Highlight": 16, "Underline": 17, "Squiggly": 19, "StrikeOut": 18, "Caret": 20, "Ink": 10,
         "FileAttachment": 3, "Sound": 1}
DEFAULT_COLORED = {"Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight", "Underline", "Squiggly",
                   "StrikeOut", "Ink"}
# The colours the model gives kinds read without C.
DEFAULT_COLORS = {**{kind: [0, 0, 0] for kind in ("Line", "Square", "Circle", "Polygon", "PolyLine", "Ink")},
                  **{kind: [1, 1, 0] for kind in ("Highlight", "Underline", "Squiggly", "StrikeOut")}}
# The model draws these kinds anew whenever it moves them: they come without
# appearance, which readers draw from the same entries.
DRAWN = {"Line", "Square", "Circle", "Polygon", "PolyLine", "Ink"}
# The model reads sticky notes as neither zooming nor turning.
NOTE_FLAGS = 8 | 16
WITH_PAINT = {2, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20}
WITHOUT_POPUP = {7}
LEVELS = 16
SHARE = 0.005


def name_of(value):
    return str(value)[1:] if isinstance(value, Name) else None


def is_annotation(value):
    return isinstance(value, Dictionary) and isinstance(value.get("/Subtype"), Name)


def handle_type(annot):
    subtype = name_of(annot.Subtype)
    if subtype == "Stamp":
        return 5 if name_of(annot.get("/Name", Name.Draft)) in PREDEFINED else 6
    return TYPES.get(subtype, 0)


def listed(page):
    """The annotations the list shows, in order."""
    annots = page.obj.get("/Annots")
    if not isinstance(annots, Array):
        return []
    shown = []
    for annot in annots:
        if not is_annotation(annot):
            continue
        subtype = name_of(annot.Subtype)
        if subtype in ("Link", "Widget"):
            continue
        if subtype == "Popup" and is_annotation(annot.get("/Parent")):
            continue
        # A member of a group (RT Group) is no reply and is listed.
        if subtype in MARKUP and is_annotation(annot.get("/IRT")) and name_of(annot.get("/RT")) != "Group":
            continue
        shown.append(annot)
    return shown


def numbers(value):
    return [float(v) for v in value] if isinstance(value, Array) else []


def box_of(page, key):
    for holder in [page.obj] + list(parents(page.obj)):
        if key in holder:
            return numbers(holder[key])
    return None


def parents(node):
    while isinstance(node.get("/Parent"), Dictionary):
        node = node.Parent
        yield node


def logical(page, rect):
    """rect mapped into the displayed coordinates of page."""
    media = box_of(page, "/MediaBox") or [0, 0, 612, 792]
    crop = box_of(page, "/CropBox") or media
    left, bottom, right, top = crop
    rotate = int(page.obj.get("/Rotate", 0)) % 360
    points = []
    for x, y in ((rect[0], rect[1]), (rect[2], rect[3])):
        points.append({0: (x - left, y - bottom), 90: (y - bottom, right - x), 180: (right - x, top - y),
                       270: (top - y, x - left)}[rotate])
    xs, ys = sorted(p[0] for p in points), sorted(p[1] for p in points)
    return [xs[0], ys[0], xs[1], ys[1]]


def color_of(annot):
    """C as the model reads it: an array, or a real number as a gray; else
    the kind's default colour."""
    value = annot.get("/C")
    if isinstance(value, Array):
        return numbers(value)
    if isinstance(value, Decimal):
        return [float(value)]
    return DEFAULT_COLORS.get(name_of(annot.Subtype), [])


def paint_of(annot, kind):
    if kind not in WITH_PAINT:
        return "-"
    color = color_of(annot)
    if len(color) == 2 or len(color) > 4:
        return "E16"
    opacity = annot.get("/CA", 1)
    alpha = float(opacity) if isinstance(opacity, (int, Decimal)) and not isinstance(opacity, bool) else 1.0
    if not color:
        return "1:0:0"
    return "%d:%s:%g" % (len(color), ",".join("%g" % c for c in color), alpha)


def expected_line(page_index, index, page, annot):
    kind = handle_type(annot)
    flags = int(annot.get("/F", 0)) | (NOTE_FLAGS if kind == 2 else 0)
    nm = annot.get("/NM")
    ident = str(nm).encode("utf-8").hex() if isinstance(nm, String) and str(nm) else "-"
    # A member of a group shows the pop-up of the annotation it is grouped with.
    head = annot.IRT if name_of(annot.get("/RT")) == "Group" and is_annotation(annot.get("/IRT")) else annot
    popup = "-" if kind in WITHOUT_POPUP or kind == 0 or kind == 1 else (
        "1" if is_annotation(annot.get("/Popup")) or is_annotation(head.get("/Popup")) else "0")
    return [page_index, index, kind, logical(page, numbers(annot.Rect)),
            [int(bool(flags & 2)), int(not flags & 4), int(bool(flags & 8)), int(bool(flags & 16))],
            ident, paint_of(annot, kind), popup]


def parse(line):
    f = line.split()
    return [int(f[0]), int(f[1]), int(f[2]), [float(v) for v in f[3:7]], [int(v) for v in f[7:11]], f[11],
            f[12], f[13]]


def same(expected, actual):
    if expected[:3] != actual[:3] or expected[4:] != actual[4:]:
        return False
    return all(abs(a - b) <= 1e-4 for a, b in zip(expected[3], actual[3]))


def compare_list(path, listing):
    with pikepdf.open(path) as pdf:
        # A pop-up without parent is listed, and gives no handle.
        expected = [expected_line(p, i, page, annot) for p, page in enumerate(pdf.pages)
                    for i, annot in enumerate(listed(page)) if name_of(annot.Subtype) != "Popup"]
    actual = [parse(line) for line in Path(listing).read_text().splitlines() if line.strip()]
    failures = 0
    for e, a in zip(expected, actual):
        if not same(e, a):
            print("expected %s\n  listed %s" % (e, a))
            failures += 1
    if len(expected) != len(actual):
        print("%s: %d annotations expected, %d listed" % (path, len(expected), len(actual)))
        failures += 1
    print("%s: %d annotations compared" % (path, len(expected)))
    return failures


def stream_bytes(annot):
    ap = annot.get("/AP")
    normal = ap.get("/N") if isinstance(ap, Dictionary) else None
    if isinstance(normal, Dictionary) and not isinstance(normal, pikepdf.Stream):
        normal = normal.get(annot.get("/AS", Name.Off))
    return normal.read_bytes() if isinstance(normal, pikepdf.Stream) else None


def compare_copy(path, out):
    failures = 0
    with pikepdf.open(path) as source, pikepdf.open(out) as copy:
        for index, (page, copied) in enumerate(zip(source.pages, copy.pages)):
            wanted = [a for a in listed(page) if name_of(a.Subtype) != "Popup"]
            got = [a for a in copied.obj.get("/Annots", Array()) if is_annotation(a) and
                   name_of(a.Subtype) not in ("Popup", "Link", "Widget")]
            if len(wanted) != len(got):
                print("page %d: %d annotations copied, %d found" % (index, len(wanted), len(got)))
                failures += 1
                continue
            for a, b in zip(wanted, got):
                rect_a, rect_b = logical(page, numbers(a.Rect)), logical(copied, numbers(b.Rect))
                # A colour of two numbers is no device colour to draw in.
                appearance = (stream_bytes(b) is not None or len(numbers(a.get("/C"))) == 2) \
                    if name_of(a.Subtype) in DRAWN else stream_bytes(a) == stream_bytes(b)
                if name_of(a.Subtype) != name_of(b.Subtype) or str(a.get("/Contents", "")) != \
                        str(b.get("/Contents", "")) or not appearance or \
                        any(abs(x - y) > 1e-3 for x, y in zip(rect_a, rect_b)):
                    print("page %d: %s %s copied as %s %s; contents %s, appearance %s" % (
                        index, a.Subtype, rect_a, b.Subtype, rect_b, str(a.get("/Contents", "")) ==
                        str(b.get("/Contents", "")), appearance))
                    failures += 1
    return failures + compare_renders(path, out)


def render(path, folder):
    return subprocess.Popen(["pdftoppm", "-r", "72", "-gray", path, str(folder / "p")])


def compare_renders(path, out):
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        folders = [Path(work, "a"), Path(work, "b")]
        for folder in folders:
            folder.mkdir()
        for renderer in [render(p, f) for p, f in zip((path, out), folders)]:
            renderer.wait()
        pages = [sorted(f.glob("p*.pgm")) for f in folders]
        for index, (a, b) in enumerate(zip(*pages)):
            first = numpy.asarray(Image.open(a), dtype=numpy.int16)
            second = numpy.asarray(Image.open(b), dtype=numpy.int16)
            share = 1.0 if first.shape != second.shape else \
                float(numpy.count_nonzero(numpy.abs(first - second) > LEVELS)) / first.size
            print("page %d: %.4f of the pixels differ" % (index, share))
            if share > SHARE:
                failures += 1
        if len(pages[0]) != len(pages[1]):
            failures += 1
    return failures


def form(pdf, content, box):
    return pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=box, Resources=Dictionary())


ICONS = {"Text": (18, 20), "FileAttachment": (10, 20)}


def geometry(pdf, subtype, rect):
    """The entries that place what the kind draws inside rect."""
    # The points lie half the border's width (1) inside, where the model
    # fits the rectangle around them.
    left, bottom, right, top = rect[0] + 1, rect[1] + 1, rect[2] - 1, rect[3] - 1
    if subtype == "Line":
        return dict(L=[left, bottom, right, top])
    if subtype in ("Polygon", "PolyLine"):
        return dict(Vertices=[left, bottom, right, bottom, (left + right) / 2, top])
    if subtype == "Ink":
        return dict(InkList=[[left, bottom, (left + right) / 2, top, right, bottom]])
    if subtype in ("Highlight", "Underline", "Squiggly", "StrikeOut"):
        return dict(QuadPoints=[rect[0], rect[3], rect[2], rect[3], rect[0], rect[1], rect[2], rect[1]])
    if subtype == "FileAttachment":
        data = pdf.make_stream(b"attached\n", Type=Name.EmbeddedFile)
        return dict(FS=pdf.make_indirect(Dictionary(Type=Name.Filespec, F=String("a.txt"), UF=String("a.txt"),
                                                    EF=Dictionary(F=data))))
    return {}


def add_kinds(pdf, rotate, crop):
    """A page of every subtype, each with an appearance of its own."""
    page = pdf.add_blank_page(page_size=(400, 500))
    page.obj.Rotate = rotate
    if crop:
        page.obj.CropBox = crop
    annots = Array()
    subtypes = ["Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight",
                "Underline", "Squiggly", "StrikeOut", "Stamp", "Stamp", "Caret", "Ink", "Popup",
                "FileAttachment", "Sound", "Movie", "Widget", "Screen", "PrinterMark", "TrapNet", "Watermark",
                "3D", "Redact", "Private"]
    # An empty C and one of two numbers, which is no device colour.
    colors = [Array(), [0.5], [1, 0, 0], [0, 0, 0, 1], [0.2, 0.4]]
    for n, subtype in enumerate(subtypes):
        x, y = 20 + (n % 6) * 60, 40 + (n // 6) * 80
        # Notes and attachments keep their icon's size.
        rect = [x, y, x + ICONS[subtype][0], y + ICONS[subtype][1]] if subtype in ICONS else \
            [x, y, x + 40, y + 30 + n % 3 * 10]
        shade = "%g %g %g rg" % (n % 3 * 0.3, n % 2 * 0.5, n % 5 * 0.2)
        appearance = form(pdf, (shade + " 0 0 40 %d re f" % (rect[3] - rect[1])).encode(),
                          [0, 0, 40, rect[3] - rect[1]])
        entries = dict(Type=Name.Annot, Subtype=Name("/" + subtype), Rect=rect, F=[4, 0, 6, 12, 20, 28][n % 6],
                       NM=String("%s-%d-%d" % (subtype, rotate, n)), Contents=String("note %d" % n),
                       AP=Dictionary(N=appearance))
        # Drawings and text markup read without C take the model's default
        # colour; the other kinds read it as no colour.
        color = colors[n % 5] or ([0.5] if subtype in DEFAULT_COLORED else colors[0])
        if n % 10 != 0 or subtype in DEFAULT_COLORED:
            entries["C"] = color
        if subtype in MARKUP:
            entries["CA"] = [1, 0.5, 0.25][n % 3]
        entries.update(geometry(pdf, subtype, rect))
        if subtype == "Stamp":
            entries["Name"] = Name.Approved if n % 2 == 0 else Name("/OwnStamp")
        # The list gives a pop-up without parent no handle, so a host cannot
        # copy it: it shows nothing of its own.
        if subtype == "Popup" or subtype in DRAWN:
            del entries["AP"]
        if subtype == "Text" and n == 0:
            del entries["NM"]
        annot = pdf.make_indirect(Dictionary(**entries))
        annots.append(annot)
    # A note with its pop-up and a reply, hidden, to it; a pop-up of no one.
    note = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=[300, 438, 318, 458], F=4,
                                        NM=String("with-popup"), C=[0, 0, 1],
                                        AP=Dictionary(N=form(pdf, b"0 0 1 rg 0 0 18 20 re f", [0, 0, 18, 20]))))
    popup = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=[300, 300, 390, 400],
                                         Parent=note))
    note.Popup = popup
    reply = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=[330, 440, 348, 458], F=2,
                                         IRT=note, NM=String("reply")))
    lonely = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Popup, Rect=[10, 10, 30, 30]))
    annots.extend([note, popup, reply, lonely])
    for annot in annots:
        annot.P = page.obj
    page.obj.Annots = annots


def make(folder):
    pdf = pikepdf.new()
    for rotate, crop in ((0, None), (90, [10, 20, 390, 480]), (180, None), (270, [5, 5, 395, 490])):
        add_kinds(pdf, rotate, crop)
    pdf.save(Path(folder, "kinds.pdf"), static_id=True)
    many = pikepdf.new()
    page = many.add_blank_page(page_size=(600, 800))
    page.obj.Annots = Array([many.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Text, Rect=[n % 60 * 10, n // 60 * 4, n % 60 * 10 + 8, n // 60 * 4 + 4],
        NM=String("n%d" % n))) for n in range(10000)])
    many.save(Path(folder, "many.pdf"), static_id=True)


def main(argv):
    if argv[1] == "make":
        make(argv[2])
        return 0
    if argv[1] == "list":
        return 1 if compare_list(argv[2], argv[3]) else 0
    if argv[1] == "copy":
        return 1 if compare_copy(argv[2], argv[3]) else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""pikepdf's view of the annotations of PDF files, for the annotation tests.

  annots.py make FOLDER        writes the fixtures (fixtures.pdf) into FOLDER
  annots.py list FILE          one line per annotation, as the tests print it
  annots.py compare SRC OUT    what OUT (SRC with every annotation stored
                               again) changed beyond the normalisations of the
                               annotation model; also pdftoppm -r 50 of both
  annots.py many N FILE        a file of N annotations over N/100 pages
  annots.py rewrite FILE       reads every annotation dictionary and sets each
                               entry again (the benchmark's peer); prints the
                               number of annotations

Every number is printed with %.6g, strings in hexadecimal, so that the lines
compare as text. The rules are the annotation model's: absent F reads 0,
C takes arrays and real numbers only, an AP stream needs an array BBox (a
direct one clears the states read before it, keys in pikepdf's order), a
Border dash needs non-negative numbers with one positive, and a widget
without BS or Border has the solid border style of width 1.
"""
import os
import re
import subprocess
import sys
import tempfile
from decimal import Decimal

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

CODES = ["", "Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight",
         "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound",
         "Movie", "Widget", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D", "Redact"]
STYLES = ["S", "D", "B", "I", "U"]
BASE_KEYS = ["/Subtype", "/Rect", "/Contents", "/P", "/NM", "/M", "/F", "/AP", "/AS", "/Border", "/BS", "/C",
             "/StructParent"]
DATE = re.compile(rb"^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?")


def g(value):
    return "%.6g" % value


def _number(value):
    """The value of an integer or real, else None (booleans are no numbers)."""
    if isinstance(value, bool):
        return None
    if isinstance(value, (int, float, Decimal)):
        return float(value)
    return None


def number(value, default=0.0):
    n = _number(value)
    return n if n is not None else default


def is_real(value):
    return isinstance(value, (float, Decimal))


def entry(dictionary, key):
    try:
        return dictionary.get(key)
    except Exception:
        return None


def rect_of(value):
    numbers = [0.0] * 4
    if isinstance(value, Array):
        for index in range(min(4, len(value))):
            numbers[index] = number(value[index])
    left, right = sorted(numbers[0::2])
    bottom, top = sorted(numbers[1::2])
    return [left, bottom, right, top]


def color_of(value):
    if isinstance(value, Array):
        return [number(v) for v in list(value)[:32]]
    if is_real(value):
        return [float(value)]
    return None


def date_of(value):
    if not isinstance(value, pikepdf.String):
        return None
    match = DATE.match(bytes(value))
    if not match:
        return None
    parts = [int(p) if p else d for p, d in zip(match.groups(), [0, 1, 1, 0, 0, 0])]
    return "%04d%02d%02d%02d%02d%02d" % tuple(parts)


def is_form(value):
    return isinstance(value, Stream) and isinstance(entry(value, "/BBox"), Array)


def states_of(ap):
    """The direct appearances' keys, or else the state names (sorted)."""
    if not isinstance(ap, Dictionary) or isinstance(ap, Stream):
        return "-"
    direct, states = set(), set()
    for key in ap.keys():
        value = ap[key]
        slot = "D" if key.startswith("/D") else "R" if key.startswith("/R") else "N"
        if isinstance(value, Stream):
            if is_form(value):
                direct.add(slot)
        elif isinstance(value, Dictionary):
            states.update(state[1:] for state in value.keys() if is_form(value[state]))
    if direct:
        return "direct:" + "".join(k for k in "NRD" if k in direct)
    return ",".join(sorted(states)) or "-"


def border_of(annot):
    if "/BS" in annot and annot["/BS"] is not None:
        bs = annot["/BS"]
        width = number(entry(bs, "/W"), 1.0) if isinstance(bs, Dictionary) else 1.0
        if isinstance(bs, Dictionary) and entry(bs, "/W") is not None and _number(bs["/W"]) is None:
            width = 0.0
        style = "S"
        name = entry(bs, "/S") if isinstance(bs, Dictionary) else None
        if isinstance(name, Name) and str(name)[1:] in STYLES:
            style = str(name)[1:]
        dashes = []
        d = entry(bs, "/D") if isinstance(bs, Dictionary) else None
        if d is not None:
            dashes = [number(v) for v in list(d)[:16]] if isinstance(d, Array) else []
        elif style == "D":
            dashes = [3.0]
        return width, dashes, style, "-"
    if "/Border" in annot and annot["/Border"] is not None:
        border = annot["/Border"]
        items = list(border) if isinstance(border, Array) else []
        width = 1.0
        if len(items) > 2 and items[2] is not None:
            width = number(items[2])
        dashes = []
        if len(items) == 4 and isinstance(items[3], Array):
            values = list(items[3])[:16]
            if all(_number(v) is not None and float(v) >= 0 for v in values) and \
                    any(float(v) > 0 for v in values):
                dashes = [float(v) for v in values]
        radii = [number(items[index]) if len(items) > index else 0.0 for index in (0, 1)]
        return width, dashes, "-", ",".join(map(g, radii))
    # A widget's border is a border style from the start.
    if entry(annot, "/Subtype") == Name.Widget:
        return 1.0, [], "S", "-"
    return 1.0, [], "-", "0,0"


def annotations(pdf):
    pages = {page.objgen for page in pdf.pages}
    for page_index, page in enumerate(pdf.pages):
        annots = entry(page.obj, "/Annots")
        if not isinstance(annots, Array):
            continue
        for index, annot in enumerate(annots):
            if not isinstance(annot, Dictionary) or annot.is_indirect and annot.objgen in pages:
                continue
            subtype = entry(annot, "/Subtype")
            if not isinstance(subtype, Name):
                continue
            yield page_index, index, annot


def line(annot):
    subtype = str(annot["/Subtype"])[1:]
    code = CODES.index(subtype) if subtype in CODES[1:] else 0
    flags = entry(annot, "/F")
    flags = int(float(flags)) if flags is not None and _number(flags) is not None else 0
    name = entry(annot, "/NM")
    name = bytes(name).hex() if isinstance(name, pikepdf.String) else ""
    date = date_of(entry(annot, "/M")) or "-"
    contents = entry(annot, "/Contents")
    contents = bytes(contents).hex() if isinstance(contents, pikepdf.String) else ""
    parent = entry(annot, "/StructParent")
    parent = parent if isinstance(parent, int) and not isinstance(parent, bool) else -1
    color = color_of(entry(annot, "/C"))
    state = entry(annot, "/AS")
    state = str(state)[1:] if isinstance(state, Name) else "-"
    width, dashes, style, radii = border_of(annot)
    return " ".join([
        subtype, "code=%d" % code, "rect=" + ",".join(map(g, rect_of(entry(annot, "/Rect")))),
        "F=%d" % flags, "NM=" + name, "Contents=" + contents, "SP=%d" % parent, "M=" + date, "C=" + (",".join(map(g, color)) if color else "-"),
        "AS=" + state, "states=" + states_of(entry(annot, "/AP")),
        "border=%s/%s/%s/%s" % (g(width), ",".join(map(g, dashes)), style, radii)])


def list_file(path):
    with pikepdf.open(path) as pdf:
        for page, index, annot in annotations(pdf):
            print("p%d i%d %s" % (page, index, line(annot)))


def same(a, b, seen):
    """Structural equality, numbers by value, numbered objects once."""
    if isinstance(a, pikepdf.Object) and a.is_indirect and isinstance(b, pikepdf.Object) and b.is_indirect:
        key = (a.objgen, b.objgen)
        if key in seen:
            return True
        seen.add(key)
    if isinstance(a, Stream) or isinstance(b, Stream):
        if not (isinstance(a, Stream) and isinstance(b, Stream)):
            return False
        try:
            if a.read_bytes() != b.read_bytes():
                return False
        except pikepdf.PdfError:
            pass
        return same_dict(a, b, seen, ["/Length", "/Filter", "/DecodeParms"])
    if isinstance(a, Dictionary) or isinstance(b, Dictionary):
        return isinstance(a, Dictionary) and isinstance(b, Dictionary) and same_dict(a, b, seen, [])
    if isinstance(a, Array) or isinstance(b, Array):
        return isinstance(a, Array) and isinstance(b, Array) and len(a) == len(b) and \
            all(same(x, y, seen) for x, y in zip(a, b))
    if _number(a) is not None and _number(b) is not None:
        return abs(float(a) - float(b)) < 1e-4
    return a == b


def same_dict(a, b, seen, skipped):
    keys = (set(a.keys()) | set(b.keys())) - set(skipped) - {"/Parent", "/P"}
    return all(k in a and k in b and same(a[k], b[k], seen) for k in keys)


def compare_annotation(source, result):
    """The differences that are no normalisation of the model."""
    found = []
    if line(source) != line(result):
        found.append("read: %s | %s" % (line(source), line(result)))
    for key in set(source.keys()) | set(result.keys()):
        if key in BASE_KEYS and key != "/AP":
            continue
        if key not in source or key not in result or not same(source[key], result[key], set()):
            found.append(key)
    return found


def render(path, folder):
    subprocess.run(["pdftoppm", "-r", "50", path, os.path.join(folder, "p")], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = sorted(os.listdir(folder))
    return [open(os.path.join(folder, p), "rb").read() for p in pages]


def compare(source_path, result_path):
    problems = []
    # qpdf answers 2 for errors and 3 for warnings only: the result may be
    # no worse than the source.
    checks = [subprocess.run(["qpdf", "--check", path], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode for path in (source_path, result_path)]
    severity = {0: 0, 3: 1, 2: 2}
    if severity.get(checks[1], 2) > severity.get(checks[0], 2):
        problems.append("qpdf --check fails (%d, the source %d)" % (checks[1], checks[0]))
    with pikepdf.open(source_path) as source, pikepdf.open(result_path) as result:
        one = list(annotations(source))
        two = list(annotations(result))
        if [(p, i) for p, i, _ in one] != [(p, i) for p, i, _ in two]:
            problems.append("annotation lists differ")
        for (page, index, a), (_, _, b) in zip(one, two):
            for difference in compare_annotation(a, b):
                problems.append("p%d i%d %s" % (page, index, difference))
    with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
        if render(source_path, first) != render(result_path, second):
            problems.append("renderings differ")
    for problem in problems:
        print("%s: %s" % (os.path.basename(result_path), problem))


def form(pdf, color):
    return pdf.make_stream(color.encode() + b" rg 0 0 10 10 re f", Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 10, 10])


def make(folder):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    page = pdf.pages[0]
    on, off, down = form(pdf, "1 0 0"), form(pdf, "0 1 0"), form(pdf, "0 0 1")
    annots = Array([
        # A direct entry.
        Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=[10, 10, 60, 40], F=4, C=[1, 0, 0],
                   Border=[5, 5, 2, [3, 0]], NM=pikepdf.String("square-1"),
                   M=pikepdf.String("D:20240102030405+01'00'")),
        # States and a direct stream in one AP, with an entry the model skips.
        pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[70, 10, 90, 30], F=4,
                                     AS=Name.Off, AP=Dictionary(N=Dictionary(On=on, Off=off), D=down,
                                                                X=pikepdf.String("kept")),
                                     MK=Dictionary(R=450, BG=[1], BC=[0, 0, 1]))),
        pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Circle, Rect=[100, 100, 150, 150], F=4,
                                     BS=Dictionary(W=3, S=Name.D, D=[4, 2]), BE=Dictionary(S=Name.C, I=1),
                                     C=0.5, AP=Dictionary(N=on))),
        # A check box: states under N and D.
        pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[70, 40, 90, 60], F=4,
                                     AS=Name.On, AP=Dictionary(N=Dictionary(On=on, Off=off),
                                                               D=Dictionary(On=down)))),
        pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Caret, Rect=[160, 160, 170, 180],
                                     Contents=pikepdf.String("caret"), F=0, StructParent=3)),
        pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name("/Private"), Rect=[200, 200, 180, 190],
                                     Border=[0, 0, 1, [0, 0]], C=[0, 0, 0, 1])),
    ])
    page.obj.Annots = annots
    pdf.save(os.path.join(folder, "fixtures.pdf"), static_id=True)


def many(count, path):
    pdf = pikepdf.new()
    per_page = 100
    appearance = form(pdf, "0 0 1")
    for first in range(0, count, per_page):
        pdf.add_blank_page(page_size=(600, 800))
        annots = Array()
        for n in range(first, min(count, first + per_page)):
            x, y = (n % 10) * 60, ((n // 10) % 10) * 80
            annots.append(pdf.make_indirect(Dictionary(
                Type=Name.Annot, Subtype=Name.Square, Rect=[x, y, x + 50, y + 70], F=4, C=[1, 0, 0],
                NM=pikepdf.String("a%d" % n), Contents=pikepdf.String("note %d" % n),
                Border=[0, 0, 2], AP=Dictionary(N=appearance))))
        pdf.pages[-1].obj.Annots = annots
    pdf.save(path, static_id=True)


def rewrite(path):
    count = 0
    with pikepdf.open(path) as pdf:
        for _, _, annot in annotations(pdf):
            for key in list(annot.keys()):
                annot[key] = annot[key]
            count += 1
    print(count)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "list":
        list_file(sys.argv[2])
    elif command == "compare":
        compare(sys.argv[2], sys.argv[3])
    elif command == "many":
        many(int(sys.argv[2]), sys.argv[3])
    elif command == "rewrite":
        rewrite(sys.argv[2])

#!/usr/bin/env python3
"""pikepdf's view of the annotations of PDF files, for the annotation tests.

  annots.py make FOLDER        writes the fixtures (fixtures.pdf, markup.pdf) into FOLDER
  annots.py list FILE          one line per annotation, as the tests print it
  annots.py compare SRC OUT    what OUT (SRC with every annotation stored
                               again) changed beyond the normalisations of the
                               annotation model; also pdftoppm -r 50 of both
  annots.py colors FILE        carets whose appearances SetColor rewrites, or not
  annots.py links FILE         the pages, replies, pop-ups and parents of the annotations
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


# The subtypes with a markup model, and the entries their models own (read
# and compared through line()).
# Drawing annotations stroke black when they have no C.
DRAWING = ["/Square", "/Circle", "/Line", "/Polygon", "/PolyLine", "/Ink"]
MARKUP = ["/Text", "/FileAttachment", "/Caret", "/Sound"] + DRAWING
MARKUP_KEYS = ["/IRT", "/RT", "/T", "/Popup", "/RC", "/CreationDate", "/Subj", "/CA", "/IT"]
OWN_KEYS = {"/Text": ["/Open", "/Name", "/State", "/StateModel"], "/FileAttachment": ["/FS", "/Name"],
            "/Popup": ["/Parent", "/Open"], "/Square": ["/IC", "/RD"], "/Circle": ["/IC", "/RD", "/BE"],
            "/Line": ["/L", "/IC", "/LE", "/LL", "/LLE", "/LLO", "/Cap", "/CP", "/CO"],
            "/Polygon": ["/Vertices", "/IC"], "/PolyLine": ["/Vertices", "/IC", "/LE"], "/Ink": ["/InkList"]}
# Rich text beyond this is not read.
MAX_RICH_TEXT = 16 << 20


def objnum(value):
    return "%d" % value.objgen[0] if isinstance(value, pikepdf.Object) and value.is_indirect else "-"


def text_hex(value):
    return bytes(value).hex() if isinstance(value, pikepdf.String) else ""


def irt_target(annot):
    irt = entry(annot, "/IRT")
    if isinstance(irt, Dictionary) and irt.is_indirect and isinstance(entry(irt, "/Subtype"), Name):
        return irt
    return None


def rich_text(value):
    if isinstance(value, pikepdf.String):
        return bytes(value).hex()
    if isinstance(value, Stream):
        try:
            data = value.read_bytes()
        except pikepdf.PdfError:
            return ""
        return data.hex() if len(data) <= MAX_RICH_TEXT else ""
    return ""


def resolvable_popup(value, listed, label):
    """A Popup the model resolves: a numbered pop-up of a page read so far."""
    if isinstance(value, Dictionary) and value.is_indirect and entry(value, "/Subtype") == Name.Popup and \
            value.objgen in listed:
        return label(value)
    return "-"


def file_name(spec):
    if isinstance(spec, pikepdf.String):
        name = spec
    else:
        name = next((entry(spec, k) for k in ("/UF", "/F", "/DOS", "/Mac", "/Unix")
                     if isinstance(spec, Dictionary) and isinstance(entry(spec, k), pikepdf.String)), None)
    return str(name).encode("utf-16-be").hex() if name is not None else "-"


def markup_line(annot, listed, label):
    irt = irt_target(annot)
    rt = entry(annot, "/RT")
    reply = "-" if irt is None else "Group" if rt == Name.Group else "R"
    source = irt if reply == "Group" else annot
    popup = entry(annot, "/Popup")
    if popup is None and reply == "Group":
        popup = entry(source, "/Popup")
    opacity = _number(entry(annot, "/CA"))
    intent = entry(annot, "/IT")
    fields = ["T=" + text_hex(entry(source, "/T")), "Subj=" + text_hex(entry(source, "/Subj")),
              "RC=" + rich_text(entry(source, "/RC")), "CD=" + (date_of(entry(source, "/CreationDate")) or "-"),
              "CA=" + g(opacity if opacity is not None else 1.0),
              "IT=" + (str(intent)[1:] if isinstance(intent, Name) else "-"), "RT=" + reply,
              "IRT=" + label(irt), "Popup=" + resolvable_popup(popup, listed, label)]
    subtype = annot["/Subtype"]
    if subtype == Name.Text:
        name = entry(annot, "/Name")
        fields += ["Open=%d" % (entry(annot, "/Open") is True),
                   "Name=" + (str(name)[1:] if isinstance(name, Name) else "Note"),
                   "State=" + text_hex(entry(annot, "/State")), "SM=" + text_hex(entry(annot, "/StateModel"))]
    elif subtype == Name.FileAttachment:
        name = entry(annot, "/Name")
        fields += ["Name=" + (str(name)[1:] if isinstance(name, Name) else ""),
                   "FS=" + file_name(entry(annot, "/FS"))]
    return " " + " ".join(fields)


def popup_line(annot, label):
    parent = entry(annot, "/Parent")
    markup = isinstance(parent, Dictionary) and str(entry(parent, "/Subtype")) in MARKUP
    return " Parent=%s Open=%d" % (label(parent) if markup else "-", entry(annot, "/Open") is True)


def line(annot, listed=frozenset(), label=objnum):
    """The annotation as the model reads it; label names the annotations its
    markup entries lead to."""
    subtype = str(annot["/Subtype"])[1:]
    code = CODES.index(subtype) if subtype in CODES[1:] else 0
    flags = entry(annot, "/F")
    flags = int(float(flags)) if flags is not None and _number(flags) is not None else 0
    if subtype == "Text":
        flags |= 24
    name = entry(annot, "/NM")
    name = bytes(name).hex() if isinstance(name, pikepdf.String) else ""
    date = date_of(entry(annot, "/M")) or "-"
    contents = entry(annot, "/Contents")
    contents = bytes(contents).hex() if isinstance(contents, pikepdf.String) else ""
    parent = entry(annot, "/StructParent")
    parent = parent if isinstance(parent, int) and not isinstance(parent, bool) else -1
    color = color_of(entry(annot, "/C"))
    if color is None and "/" + subtype in DRAWING:
        color = [0, 0, 0]
    state = entry(annot, "/AS")
    state = str(state)[1:] if isinstance(state, Name) else "-"
    width, dashes, style, radii = border_of(annot)
    return " ".join([
        subtype, "code=%d" % code, "rect=" + ",".join(map(g, rect_of(entry(annot, "/Rect")))),
        "F=%d" % flags, "NM=" + name, "Contents=" + contents, "SP=%d" % parent, "M=" + date, "C=" + (",".join(map(g, color)) if color else "-"),
        "AS=" + state, "states=" + states_of(entry(annot, "/AP")),
        "border=%s/%s/%s/%s" % (g(width), ",".join(map(g, dashes)), style, radii)]) + \
        (markup_line(annot, listed, label) if "/" + subtype in MARKUP else
         popup_line(annot, label) if subtype == "Popup" else "")


def listed_annotations(pdf):
    """Each annotation with the numbered annotations of its page and those before."""
    listed = set()
    current = None
    for page, index, annot in annotations(pdf):
        if page != current:
            current = page
            annots = pdf.pages[page].obj["/Annots"]
            listed |= {a.objgen for a in annots if isinstance(a, Dictionary) and a.is_indirect}
        yield page, index, annot, listed


def list_file(path):
    with pikepdf.open(path) as pdf:
        for page, index, annot, listed in listed_annotations(pdf):
            print("p%d i%d %s" % (page, index, line(annot, listed)))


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
    # A page's annotations are compared one by one, not through a reference
    # to the page.
    keys = (set(a.keys()) | set(b.keys())) - set(skipped) - {"/Parent", "/P", "/Annots"}
    return all(k in a and k in b and same(a[k], b[k], seen) for k in keys)


def positions(pdf):
    """Names the annotations of pdf by their place, which a rewrite keeps."""
    places = {annot.objgen: "p%d.%d" % (page, index) for page, index, annot in annotations(pdf) if annot.is_indirect}
    return lambda value: places.get(value.objgen, objnum(value)) if isinstance(value, pikepdf.Object) and \
        value.is_indirect else "-"


def compare_annotation(source, result, listed, labels):
    """The differences that are no normalisation of the model."""
    found = []
    one, two = line(source, listed[0], labels[0]), line(result, listed[1], labels[1])
    if one != two:
        found.append("read: %s | %s" % (one, two))
    subtype = str(entry(source, "/Subtype"))
    owned = (MARKUP_KEYS if subtype in MARKUP else []) + OWN_KEYS.get(subtype, [])
    for key in set(source.keys()) | set(result.keys()):
        if key in BASE_KEYS and key != "/AP" or key in owned:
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
        one = [(p, i, a, set(listed)) for p, i, a, listed in listed_annotations(source)]
        two = [(p, i, a, set(listed)) for p, i, a, listed in listed_annotations(result)]
        if [(p, i) for p, i, _, _ in one] != [(p, i) for p, i, _, _ in two]:
            problems.append("annotation lists differ")
        labels = (positions(source), positions(result))
        for (page, index, a, first), (_, _, b, second) in zip(one, two):
            for difference in compare_annotation(a, b, (first, second), labels):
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
    make_markup(folder)


def annot(pdf, subtype, rect, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=subtype, Rect=rect, **entries))


def make_markup(folder):
    """Notes with replies, a group and pop-ups over two pages, a file
    attachment, a caret and a sound, and malformed markup entries."""
    pdf = pikepdf.new()
    for _ in range(2):
        pdf.add_blank_page(page_size=(300, 300))
    one, two = pdf.pages[0].obj, pdf.pages[1].obj
    S = pikepdf.String
    note = annot(pdf, Name.Text, [10, 260, 28, 280], F=4, T=S("Alice"), Subj=S("Topic"),
                 RC=S("<body><p>rich</p></body>"), CreationDate=S("D:20240203040506Z"), CA=0.5,
                 IT=Name.Comment, Name=Name.Comment, Open=True, State=S("Accepted"), StateModel=S("Review"),
                 C=[1, 0, 0], P=one)
    popup = annot(pdf, Name.Popup, [110, 160, 290, 280], Parent=note, Open=True, P=one)
    note.Popup = popup
    reply = annot(pdf, Name.Text, [40, 260, 58, 280], F=28, T=S("Bob"), IRT=note, Name=Name.Key,
                  State=S("Rejected"), StateModel=S("Review"), P=one)
    member = annot(pdf, Name.Text, [70, 260, 88, 280], IRT=note, RT=Name.Group, T=S("own"), P=one)
    own_popup = annot(pdf, Name.Popup, [110, 20, 290, 140], Parent=member, P=one)
    member.Popup = own_popup
    shared = annot(pdf, Name.Text, [100, 260, 118, 280], IRT=note, RT=Name.Group, P=one)
    data = pdf.make_stream(b"attached bytes\n", Type=Name.EmbeddedFile)
    spec = pdf.make_indirect(Dictionary(Type=Name.Filespec, F=S("a.txt"), UF=S("a.txt"), EF=Dictionary(F=data)))
    attachment = annot(pdf, Name.FileAttachment, [130, 200, 140, 220], FS=spec, Name=Name.Paperclip,
                       T=S("Carol"), Subj=S("File"), P=one)
    rich = pdf.make_stream(b"<body><p>streamed rich text</p></body>")
    caret = annot(pdf, Name.Caret, [150, 150, 160, 160], T=S(b"\xfe\xff\x00D\x00a\x00n"), CA=0.999, RC=rich,
                  P=one)
    sound = annot(pdf, Name.Sound, [170, 150, 180, 160], IT=Name.X, RT=Name.R, P=one)
    odd = annot(pdf, Name.Text, [190, 150, 208, 170], Name=5, Open=Name.Yes, CA=Name.Half, IT=S("no name"),
                State=7, P=one)
    by_name = annot(pdf, Name.Text, [210, 150, 228, 170], IRT=S("nm-ref"), RT=Name.Group, P=one)
    one.Annots = Array([note, popup, reply, member, own_popup, shared, attachment, caret, sound, odd, by_name])
    # A reply on the second page to the note of the first.
    far = annot(pdf, Name.Text, [10, 10, 28, 30], IRT=note, RT=Name.R, T=S("Dave"), P=two)
    far_popup = annot(pdf, Name.Popup, [110, 20, 290, 140], Parent=far, P=two)
    far.Popup = far_popup
    two.Annots = Array([far, far_popup])
    pdf.save(os.path.join(folder, "markup.pdf"), static_id=True)


def colors(path):
    """Carets coloured red over 20 by 20 appearances that fill with the
    colour's setting at the start, with a colour it does not match, with the
    setting only inside a string, and with two settings."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(100, 100))
    contents = [b"1 0 0 rg 0 0 20 20 re f",
                b"0.1 0 0 rg 0 0 20 20 re f",
                b"/Tag <</T (1 0 0 rg)>> BDC 0 1 0 rg 0 0 20 20 re f EMC",
                b"1 0 0 rg 0 0 10 20 re f 1 0 0 rg 10 0 10 20 re f"]
    corners = [(10, 10), (60, 10), (10, 60), (60, 60)]
    annots = Array()
    for content, (x, y) in zip(contents, corners):
        form = pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 20, 20],
                               Resources=Dictionary())
        annots.append(annot(pdf, Name.Caret, [x, y, x + 20, y + 20], F=4, C=[1, 0, 0], AP=Dictionary(N=form)))
    pdf.pages[0].obj.Annots = annots
    pdf.save(path, static_id=True)


def links(path):
    """Each annotation's page, /P page and the objects its IRT, Popup and
    Parent name, with /Open and /RT."""
    with pikepdf.open(path) as pdf:
        pages = {page.objgen: index for index, page in enumerate(pdf.pages)}
        for page, index, annot in annotations(pdf):
            p = entry(annot, "/P")
            rt = entry(annot, "/RT")
            print("p%d i%d %s obj=%s P=%s IRT=%s RT=%s Popup=%s Parent=%s Open=%s" % (
                page, index, str(annot["/Subtype"])[1:], objnum(annot),
                pages.get(p.objgen, "?") if isinstance(p, Dictionary) else "-", objnum(entry(annot, "/IRT")),
                str(rt)[1:] if isinstance(rt, Name) else "-", objnum(entry(annot, "/Popup")),
                objnum(entry(annot, "/Parent")), entry(annot, "/Open") is True))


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
    elif command == "colors":
        colors(sys.argv[2])
    elif command == "links":
        links(sys.argv[2])
    elif command == "many":
        many(int(sys.argv[2]), sys.argv[3])
    elif command == "rewrite":
        rewrite(sys.argv[2])

#!/usr/bin/env python3
"""The peers of c_api_forms: qpdf, pikepdf and pdftoppm.

  check_forms.py make FOLDER          nested.pdf (sub forms in sub forms,
                                      inherited flags, several widgets per
                                      field on turned cropped pages, every
                                      kind), kids-cycle.pdf, parent-loop.pdf
                                      and deep.pdf (a chain 5,000 levels deep)
  check_forms.py read FILE LINES      LINES (c_api_forms read FILE): the
                                      terminal fields' qualified names,
                                      kinds, flags and widget counts as qpdf
                                      --json lists them; every node and its
                                      lookup as a pikepdf walk finds them;
                                      widget boxes and flags as /Rect mapped
                                      and /F; widgets per page
  check_forms.py hostile FILE LINES   the same without qpdf, which names a
                                      field of a looping Parent chain
                                      through the loop
  check_forms.py built OUT PLAIN      the form c_api_forms build made, as
                                      qpdf and pikepdf read it; qpdf --check
                                      before and after
                                      --generate-appearances; pdftoppm draws
                                      what OUT adds to PLAIN inside the
                                      widgets only
  check_forms.py copied FORM OUT      OUT's widgets hang on the fields
                                      copied from FORM
  check_forms.py pages OUT REF        OUT and REF hold the pages and fields
                                      of form.pdf and clash.pdf as qpdf
                                      --json reads them, each field once
                                      with all its widgets; OUT's fields
                                      were filled before its close (c_api_forms
                                      pages ... fill), REF's not
  check_forms.py timed SECONDS ARGS   runs ARGS, failing when it takes
                                      longer than SECONDS
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import pikepdf
from pikepdf import Array, Dictionary, Name, String

failures = []
TOLERANCE = 1e-4
# Field kinds as the host prints them.
SUB_FORM, GENERAL, COMB, PUSH, CHECK, RADIO, LIST, COMBO = 1, 4, 5, 6, 7, 8, 10, 11
RADIO_FLAG, PUSH_FLAG = 0x8000, 0x10000
READ_ONLY, REQUIRED, NO_EXPORT = 1, 2, 4
HIDDEN, PRINT, LOCKED = 2, 4, 128
# Form trees of real files are shallow; a walk stops below this.
MAX_DEPTH = 1024
# The host looks up the nodes above this depth only (c_api_forms.c).
MAX_LOOKUP_DEPTH = 64


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def units(text):
    """A text as the host prints it: UTF-16 units in hexadecimal, "-" for none."""
    if not text:
        return "-"
    data = text.encode("utf-16-be")
    return "".join("%04x" % int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2))


def text_of(value):
    return str(value) if isinstance(value, String) else None


def run(*args):
    result = subprocess.run(args, capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


# ---- Reading ------------------------------------------------------------------------------


def inherited(node, key):
    seen = set()
    while isinstance(node, Dictionary) and node.objgen not in seen and len(seen) < MAX_DEPTH:
        if node.objgen != (0, 0):
            seen.add(node.objgen)
        if key in node:
            return node[key]
        node = node.get("/Parent")
    return None


def named_kids(node):
    kids = node.get("/Kids")
    return [kid for kid in kids if isinstance(kid, Dictionary) and "/T" in kid] if isinstance(kids, Array) else []


def is_nameless_node(kid):
    """A kid without /T that only groups widgets of its field."""
    return "/T" not in kid and kid.get("/Subtype") != Name.Widget and isinstance(kid.get("/Kids"), Array)


def widgets_of(field):
    """The widget dictionaries of a terminal field, in order, those below
    kids without /T that group them included."""
    kids = field.get("/Kids")
    if not isinstance(kids, Array) or len(kids) == 0:
        return [field] if field.get("/Subtype") == Name.Widget else []
    widgets, stack, seen = [], [iter(kids)], set()
    while stack:
        kid = next(stack[-1], None)
        if kid is None:
            stack.pop()
        elif isinstance(kid, Dictionary) and "/T" not in kid:
            if not is_nameless_node(kid):
                widgets.append(kid)
            elif kid.objgen not in seen and len(stack) < MAX_DEPTH:
                seen.add(kid.objgen)
                stack.append(iter(kid.Kids))
    return widgets


def holds_widgets(node):
    """Widgets beside named kids make a node of a known field type a field
    of its own, whose named kids the tree leaves out."""
    kids = node.get("/Kids")
    widgets = [kid for kid in kids if isinstance(kid, Dictionary) and "/T" not in kid and
               kid.get("/Subtype") == Name.Widget] if isinstance(kids, Array) else []
    return bool(widgets) and inherited(node, "/FT") in (Name.Tx, Name.Btn, Name.Ch)


class Walk:
    """The field tree below /Fields as the library loads it: each node once,
    signature fields left out, no deeper than MAX_DEPTH."""

    def __init__(self, pdf):
        self.nodes = {}
        self.depths = {}
        self.duplicates = set()
        self.seen = set()
        form = pdf.Root.get("/AcroForm")
        fields = form.get("/Fields") if isinstance(form, Dictionary) else None
        stack = [(field, "", 0) for field in reversed(list(fields))] if isinstance(fields, Array) else []
        while stack:
            node, prefix, depth = stack.pop()
            if not isinstance(node, Dictionary) or depth >= MAX_DEPTH:
                continue
            key = node.objgen if node.objgen != (0, 0) else id(node)
            if key in self.seen:
                continue
            self.seen.add(key)
            partial = text_of(node.get("/T")) or ""
            # A field without a name is no child of the tree.
            if not partial:
                continue
            name = prefix + "." + partial if prefix else partial
            kids = named_kids(node) if not holds_widgets(node) else []
            if kids:
                self.add(name, SUB_FORM, node, depth)
                stack.extend((kid, name, depth + 1) for kid in reversed(kids))
            elif inherited(node, "/FT") != Name.Sig:
                self.add(name, None, node, depth)

    def add(self, name, kind, node, depth):
        if name in self.nodes:
            self.duplicates.add(name)
        else:
            self.nodes[name] = (kind, node)
            self.depths[name] = depth


def qpdf_fields(path):
    """Terminal fields by qualified name: kind, flags, widget count."""
    code, output = run("qpdf", "--json", "--json-key=acroform", path)
    if code not in (0, 3):
        print("%s: qpdf --json lists no fields (%d)" % (path, code))
        return {}
    fields = {}
    for entry in json.loads(output[:output.rindex("}") + 1])["acroform"]["fields"]:
        if entry["fieldtype"] == "/Sig":
            continue
        flags = entry["fieldflags"]
        kind = {"/Tx": COMB if flags & 0x1000000 else GENERAL, "/Ch": COMBO if flags & 0x20000 else LIST}.get(
            entry["fieldtype"])
        if entry["fieldtype"] == "/Btn":
            kind = PUSH if flags & 0x10000 else RADIO if entry["isradiobutton"] else CHECK
        name = entry["fullname"]
        if not entry["partialname"] and entry["parent"] is None:
            continue
        count = fields.get(name, (kind, flags, 0))[2]
        fields[name] = (kind, flags, count + 1)
    return fields


def logical(page, rect):
    """A /Rect in the page's displayed coordinates: crop box corner first,
    then the rotation, normalised."""
    left, bottom, right, top = (float(v) for v in page.cropbox)
    left, right = min(left, right), max(left, right)
    bottom, top = min(bottom, top), max(bottom, top)
    rotate = int(inherited(page.obj, "/Rotate") or 0) % 360
    corners = []
    for x, y in ((float(rect[0]), float(rect[1])), (float(rect[2]), float(rect[3]))):
        corners.append({0: (x - left, y - bottom), 90: (y - bottom, right - x), 180: (right - x, top - y),
                        270: (top - y, x - left)}.get(rotate, (x - left, y - bottom)))
    (x0, y0), (x1, y1) = corners
    return (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


def widget_fields(words):
    box = tuple(float(v) for v in words[0:4])
    return box, tuple(int(v) for v in words[4:7])


def expected_widget(pages, widget):
    """The box and flags the host must print for a widget dictionary."""
    page = pages.get(widget.objgen)
    rect = widget.get("/Rect")
    flags = int(widget.get("/F", 0))
    box = logical(page, rect) if page is not None and isinstance(rect, Array) else None
    return box, (int(bool(flags & HIDDEN)), int(not flags & PRINT), int(bool(flags & LOCKED)))


def same_box(a, b):
    return a is None or all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def parse(lines_path):
    nodes, lookups, pages = {}, {}, []
    current = None
    with open(lines_path) as lines:
        for line in lines:
            words = line.split()
            if words[0] == "node":
                current = {"type": int(words[2]), "flags": [int(v) for v in words[3:6]], "count": int(words[6]),
                           "widgets": []}
                nodes.setdefault(words[1], current)
            elif words[0] == "widget":
                current["widgets"].append(widget_fields(words[1:]))
            elif words[0] == "lookup":
                lookups[words[1]] = (int(words[2]), int(words[3]))
            elif words[0] == "page":
                pages.append((int(words[2]), []))
            elif words[0] == "pagewidget":
                pages[-1][1].append(widget_fields(words[1:]))
    return nodes, lookups, pages


def read(path, lines_path, with_qpdf=True):
    nodes, lookups, pages = parse(lines_path)
    pdf = pikepdf.open(path)
    walk = Walk(pdf)
    page_of = {}
    for page in pdf.pages:
        for annotation in page.obj.get("/Annots") or []:
            if isinstance(annotation, Dictionary):
                page_of.setdefault(annotation.objgen, page)
    shared = {units(name) for name in walk.duplicates}
    # Every node of the pikepdf walk, and no other.
    expected = {units(name): entry for name, entry in walk.nodes.items() if units(name) not in shared}
    names = {units(name): name for name in walk.nodes}
    for name in set(expected) | set(nodes):
        if name in shared:
            continue
        if name not in nodes or name not in expected:
            fail("%s: node %s %s" % (path, name, "missing" if name not in nodes else "not in the file"))
            continue
        kind, node = expected[name]
        host = nodes[name]
        if kind == SUB_FORM and host["type"] != SUB_FORM:
            fail("%s: %s is a sub form, host says %d" % (path, name, host["type"]))
        looked_up = name in lookups or walk.depths[names[name]] >= MAX_LOOKUP_DEPTH
        if not looked_up or name in lookups and lookups[name] != (1, host["type"]):
            fail("%s: lookup of %s gives %s" % (path, name, lookups.get(name)))
        if kind == SUB_FORM:
            continue
        widgets = widgets_of(node)
        if host["count"] != len(widgets) or len(host["widgets"]) != len(widgets):
            fail("%s: %s has %d widgets, host lists %d" % (path, name, len(widgets), host["count"]))
            continue
        for index, (widget, (box, flags)) in enumerate(zip(widgets, host["widgets"])):
            expected_box, expected_flags = expected_widget(page_of, widget)
            if not same_box(expected_box, box) or flags != expected_flags:
                fail("%s: %s widget %d: %s %s, expected %s %s" % (path, name, index, box, flags, expected_box,
                                                                 expected_flags))
    # Terminal fields as qpdf lists them.
    for name, (kind, flags, count) in (qpdf_fields(path) if with_qpdf else {}).items():
        key = units(name)
        host = nodes.get(key)
        if key in shared:
            continue
        if host is None:
            fail("%s: qpdf's field %s missing" % (path, name))
            continue
        got = (host["type"], host["flags"], host["count"])
        want = (kind, [int(bool(flags & READ_ONLY)), int(bool(flags & REQUIRED)), int(bool(flags & NO_EXPORT))],
                count)
        if got != want:
            fail("%s: %s is %s, qpdf says %s" % (path, name, got, want))
    # The widgets of each page.
    if len(pages) != len(pdf.pages):
        fail("%s: %d pages listed, %d in the file" % (path, len(pages), len(pdf.pages)))
    for number, (page, (count, listed)) in enumerate(zip(pdf.pages, pages), 1):
        widgets = [a for a in page.obj.get("/Annots") or [] if isinstance(a, Dictionary) and
                   a.get("/Subtype") == Name.Widget]
        if count != len(widgets) or len(listed) != count:
            fail("%s: page %d lists %d widgets, pikepdf finds %d" % (path, number, count, len(widgets)))
            continue
        for widget, (box, flags) in zip(widgets, listed):
            expected_box, expected_flags = expected_widget({widget.objgen: page}, widget)
            if not same_box(expected_box, box) or flags != expected_flags:
                fail("%s: page %d widget: %s %s, expected %s %s" % (path, number, box, flags, expected_box,
                                                                  expected_flags))
    print("%s: %d nodes, %d pages" % (path, len(nodes), len(pages)))


# ---- Fixtures -----------------------------------------------------------------------------


def widget(pdf, page, rect, flags, parent=None, state=None):
    annotation = Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), F=flags, P=page.obj)
    if parent is not None:
        annotation.Parent = parent
    if state is not None:
        annotation.AS = Name(state)
        annotation.AP = Dictionary(N=Dictionary({state: pdf.make_stream(b""), "/Off": pdf.make_stream(b"")}))
    annotation = pdf.make_indirect(annotation)
    if "/Annots" not in page.obj:
        page.obj.Annots = Array()
    page.obj.Annots.append(annotation)
    return annotation


def field(pdf, name, parent=None, **entries):
    node = pdf.make_indirect(Dictionary(T=String(name), **entries))
    if parent is not None:
        node.Parent = parent
        parent.Kids.append(node)
    return node


def make_nested(folder):
    pdf = pikepdf.new()
    for rotate in (0, 90, 270):
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[-1]
        page.obj.CropBox = Array([12, 24, 600, 780])
        page.obj.Rotate = rotate
    p0, p1, p2 = pdf.pages
    # person (read-only, inherited) > address (required) > street, city
    person = field(pdf, "person", Kids=Array(), Ff=READ_ONLY, TU=String("Person"))
    address = field(pdf, "address", person, Kids=Array(), Ff=READ_ONLY | REQUIRED)
    street = field(pdf, "street", address, FT=Name.Tx, Kids=Array(), TM=String("road"))
    for page, rect, flags in ((p0, [50, 700, 250, 720], PRINT), (p1, [60, 400, 260, 420], PRINT | HIDDEN),
                              (p2, [70, 100, 270, 130], LOCKED)):
        street.Kids.append(widget(pdf, page, rect, flags, street))
    city = field(pdf, "city", address, FT=Name.Tx, Ff=0x1000000, MaxLen=6)
    city.Type, city.Subtype, city.Rect, city.F, city.P = Name.Annot, Name.Widget, Array([50, 600, 170, 620]), 0, p0.obj
    p0.obj.Annots.append(city)
    name = field(pdf, "name", person, FT=Name.Tx, Ff=NO_EXPORT)
    name.Type, name.Subtype, name.Rect, name.F, name.P = Name.Annot, Name.Widget, Array([50, 500, 170, 520]), 4, p1.obj
    p1.obj.Annots.append(name)
    # Every kind at the top.
    push = field(pdf, "push", FT=Name.Btn, Ff=0x10000, Kids=Array())
    push.Kids.append(widget(pdf, p0, [300, 700, 360, 720], PRINT, push))
    check = field(pdf, "check", FT=Name.Btn, V=Name.Yes, Kids=Array())
    check.Kids.append(widget(pdf, p0, [300, 650, 320, 670], PRINT, check, "/Yes"))
    radio = field(pdf, "radio", FT=Name.Btn, Ff=0x8000, V=Name.b, Kids=Array())
    for index, state in enumerate(("/a", "/b")):
        radio.Kids.append(widget(pdf, p2, [300 + 30 * index, 600, 320 + 30 * index, 620], PRINT, radio, state))
    choices = Array([String("one"), String("two")])
    listbox = field(pdf, "list", FT=Name.Ch, Opt=choices, Kids=Array())
    listbox.Kids.append(widget(pdf, p1, [300, 300, 400, 360], PRINT, listbox))
    combo = field(pdf, "combo", FT=Name.Ch, Ff=0x20000 | REQUIRED, Opt=choices, Kids=Array())
    combo.Kids.append(widget(pdf, p2, [300, 200, 400, 220], PRINT, combo))
    # Annotations of other kinds between the widgets of a page.
    notes = [pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array(rect),
                                          Contents=String("note")))
             for rect in ([400, 700, 420, 720], [400, 650, 420, 670])]
    annotations = list(p0.obj.Annots)
    p0.obj.Annots = Array(annotations[:1] + notes + annotations[1:])
    fields = [person, push, check, radio, listbox, combo]
    pdf.Root.AcroForm = Dictionary(Fields=Array(fields), DA=String("/Helv 0 Tf 0 g"))
    pdf.save(os.path.join(folder, "nested.pdf"))


def make_unplaced(folder):
    """A form whose widgets have no /P and are in no page's /Annots: a text
    field merged with its widget, a check box whose appearances are null, a
    radio group of two widgets."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))

    def loose(rect, **entries):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), F=4, **entries))

    text = loose([20, 250, 180, 270], FT=Name.Tx, T=String("name"), V=String("Ann"), DA=String("/Helv 10 Tf 0 g"))
    box = loose([20, 220, 35, 235], FT=Name.Btn, T=String("agree"), V=Name.Off, AS=Name.Off,
                AP=Dictionary(N=Dictionary({"/Yes": None, "/Off": None})))
    group = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=RADIO_FLAG, T=String("choice"), V=Name.Off, Kids=Array()))
    for index, state in enumerate(("/one", "/two")):
        rect = [20 + 30 * index, 180, 35 + 30 * index, 195]
        kid = loose(rect, Parent=group, AS=Name.Off,
                    AP=Dictionary(N=Dictionary({state: pdf.make_stream(b"0 g 0 0 15 15 re f"),
                                                "/Off": pdf.make_stream(b"")})))
        group.Kids.append(kid)
    helvetica = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica)
    pdf.Root.AcroForm = Dictionary(Fields=Array([text, box, group]), DR=Dictionary(Font=Dictionary(Helv=helvetica)),
                                   DA=String("/Helv 10 Tf 0 g"))
    pdf.save(os.path.join(folder, "unplaced.pdf"))


def make_copyable(folder):
    """form.pdf: a check box with a widget on each of its two pages, a text
    field merged with its widget, a radio group and a named group holding a
    text field; clash.pdf: one page whose fields share names with form.pdf's,
    one of the same type and another value (joined), one of another type
    (renamed), and the group's text field (joined)."""
    pdf = pikepdf.new()
    for _ in range(2):
        pdf.add_blank_page(page_size=(300, 300))
    p0, p1 = pdf.pages

    def button(page, rect, parent, state):
        kid = widget(pdf, page, rect, PRINT, parent)
        kid.AS = Name.Off
        kid.AP = Dictionary(N=Dictionary({state: pdf.make_stream(b"0 g 0 0 15 15 re f", BBox=[0, 0, 15, 15]),
                                          "/Off": pdf.make_stream(b"", BBox=[0, 0, 15, 15])}))
        parent.Kids.append(kid)

    agree = field(pdf, "agree", FT=Name.Btn, V=Name.Off, Kids=Array())
    for page in (p0, p1):
        button(page, [20, 220, 35, 235], agree, "/Yes")
    name = field(pdf, "name", FT=Name.Tx, V=String("Ann"))
    name.Type, name.Subtype, name.Rect, name.F, name.P = Name.Annot, Name.Widget, Array([20, 250, 180, 270]), 4, p0.obj
    p0.obj.Annots.append(name)
    size = field(pdf, "size", FT=Name.Btn, Ff=RADIO_FLAG, V=Name.Off, Kids=Array())
    for index, state in enumerate(("/s", "/m")):
        button(p1, [20 + 30 * index, 180, 35 + 30 * index, 195], size, state)
    person = field(pdf, "person", Kids=Array())
    city = field(pdf, "city", person, FT=Name.Tx, V=String("Oslo"), Kids=Array())
    city.Kids.append(widget(pdf, p1, [20, 100, 180, 120], PRINT, city))
    pdf.Root.AcroForm = Dictionary(Fields=Array([agree, name, size, person]), DA=String("/Helv 0 Tf 0 g"))
    pdf.save(os.path.join(folder, "form.pdf"))

    other = pikepdf.new()
    other.add_blank_page(page_size=(300, 300))
    page = other.pages[0]
    name = field(other, "name", FT=Name.Tx, V=String("Bob"), Kids=Array())
    name.Kids.append(widget(other, page, [20, 250, 180, 270], PRINT, name))
    agree = field(other, "agree", FT=Name.Tx, V=String("no"), Kids=Array())
    agree.Kids.append(widget(other, page, [20, 200, 180, 220], PRINT, agree))
    person = field(other, "person", Kids=Array())
    city = field(other, "city", person, FT=Name.Tx, V=String("Oslo"), Kids=Array())
    city.Kids.append(widget(other, page, [20, 100, 180, 120], PRINT, city))
    other.Root.AcroForm = Dictionary(Fields=Array([name, agree, person]), DA=String("/Helv 0 Tf 0 g"))
    other.save(os.path.join(folder, "clash.pdf"))


def filled(form, out):
    """Every field of form is in out, filled as the host's fill mode says;
    some field of out holds the new text."""
    check_clean(out)
    source, pdf = Walk(pikepdf.open(form)), Walk(pikepdf.open(out))
    if sorted(pdf.nodes) != sorted(source.nodes):
        fail("filled: fields %s, expected %s" % (sorted(pdf.nodes), sorted(source.nodes)))
    written = pikepdf.open(out)
    placed = {annotation.objgen for page in written.pages for annotation in page.obj.get("/Annots") or []}
    pdf = Walk(written)
    count = 0
    for name, (kind, node) in sorted(pdf.nodes.items()):
        if kind == SUB_FORM:
            continue
        value, flags = inherited(node, "/V"), int(inherited(node, "/Ff") or 0)
        field_type = inherited(node, "/FT")
        if field_type == Name.Tx:
            # A text field with widgets takes no new text: it keeps its own.
            kept = text_of(inherited(source.nodes[name][1], "/V"))
            expected = text_of(value) == "filled" or (widgets_of(node) and text_of(value) == kept)
        elif field_type == Name.Btn and flags & (RADIO_FLAG | PUSH_FLAG) == 0:
            normal = [(widget.get("/AP") or Dictionary()).get("/N") for widget in widgets_of(node)]
            states = [str(key) for states in normal if isinstance(states, Dictionary) and
                      not isinstance(states, pikepdf.Stream) for key in states.keys() if str(key) != "/Off"]
            expected = isinstance(value, Name) and str(value) != "/Off" and (not states or str(value) in states)
        elif field_type == Name.Btn and flags & RADIO_FLAG:
            # Buttons are widgets on pages: a group whose widgets lie on none
            # has none to choose, and keeps its value.
            if any(widget.objgen in placed for widget in widgets_of(node)):
                expected = isinstance(value, Name) and str(value) != "/Off"
            else:
                expected = value == inherited(source.nodes[name][1], "/V")
        else:
            continue
        count += 1
        if not expected:
            fail("filled: %s reads %s" % (name, value))
    texts = sum(1 for kind, node in pdf.nodes.values() if text_of(inherited(node, "/V")) == "filled")
    print("filled: %d of %d fields read back filled, %d with the new text" % (count, len(pdf.nodes), texts))


def make_hostile(folder):
    # Kids that lead back to the top, a Parent chain that loops, and a chain
    # of sub forms deeper than any walk goes.
    pdf = pikepdf.new()
    pdf.add_blank_page()
    top = field(pdf, "top", Kids=Array())
    inner = field(pdf, "inner", top, Kids=Array())
    inner.Kids.append(top)
    leaf = field(pdf, "leaf", inner, FT=Name.Tx, Kids=Array())
    leaf.Kids.append(widget(pdf, pdf.pages[0], [10, 10, 50, 30], PRINT, leaf))
    pdf.Root.AcroForm = Dictionary(Fields=Array([top]))
    pdf.save(os.path.join(folder, "kids-cycle.pdf"))

    pdf = pikepdf.new()
    pdf.add_blank_page()
    a = pdf.make_indirect(Dictionary(T=String("a"), FT=Name.Tx))
    b = pdf.make_indirect(Dictionary(T=String("b"), Parent=a))
    a.Parent = b
    w = widget(pdf, pdf.pages[0], [10, 10, 50, 30], PRINT, a)
    a.Kids = Array([w])
    pdf.Root.AcroForm = Dictionary(Fields=Array([a]))
    pdf.save(os.path.join(folder, "parent-loop.pdf"))

    pdf = pikepdf.new()
    pdf.add_blank_page()
    root = field(pdf, "n0", Kids=Array())
    node = root
    for depth in range(1, 5000):
        node = field(pdf, "n%d" % depth, node, Kids=Array())
    field(pdf, "leaf", node, FT=Name.Tx, Ff=READ_ONLY)
    pdf.Root.AcroForm = Dictionary(Fields=Array([root]))
    pdf.save(os.path.join(folder, "deep.pdf"))


# ---- What the host wrote ------------------------------------------------------------------


def check_clean(path):
    code, output = run("qpdf", "--check", path)
    if code != 0 or "No syntax or stream encoding errors" not in output:
        fail("qpdf --check %s: %d\n%s" % (path, code, output))


def render(path, folder, stem):
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-cropbox", path, os.path.join(folder, stem)], check=True)
    images = sorted(f for f in os.listdir(folder) if f.startswith(stem) and f.endswith(".pgm"))
    return [read_pgm(os.path.join(folder, f)) for f in images]


def read_pgm(path):
    with open(path, "rb") as image:
        data = image.read()
    fields = data.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    return width, height, fields[4][-width * height:]


def built(out, plain):
    check_clean(out)
    pdf = pikepdf.open(out)
    fields = qpdf_fields(out)
    want = {"group.first": (GENERAL, READ_ONLY | REQUIRED, 2), "group.second": (COMB, REQUIRED, 1),
            "agree": (CHECK, NO_EXPORT, 1)}
    for name, (kind, flags, count) in want.items():
        got = fields.get(name)
        if got is None or got[0] != kind or got[1] & 7 != flags or got[2] != count:
            fail("built %s: qpdf says %s, expected %s" % (name, got, (kind, flags, count)))
    walk = Walk(pdf)
    group = walk.nodes.get("group", (None, None))[1]
    first = walk.nodes.get("group.first", (None, None))[1]
    second = walk.nodes.get("group.second", (None, None))[1]
    if group is None or first is None or second is None:
        fail("built: the tree is %s" % sorted(walk.nodes))
        return
    if text_of(group.get("/TU")) != "Person" or text_of(first.get("/TU")) != "First name" or \
            text_of(first.get("/TM")) != "given":
        fail("built: names %s %s %s" % (group.get("/TU"), first.get("/TU"), first.get("/TM")))
    if int(second.get("/MaxLen", 0)) != 5:
        fail("built: MaxLen %s" % second.get("/MaxLen"))
    flags = [int(w.get("/F", 0)) for w in widgets_of(first)]
    if sorted(flags) != sorted([PRINT | LOCKED, PRINT | HIDDEN]):
        fail("built: widget flags %s" % flags)
    with tempfile.TemporaryDirectory() as folder:
        generated = os.path.join(folder, "generated.pdf")
        code, output = run("qpdf", "--generate-appearances", out, generated)
        if code not in (0, 3):
            fail("qpdf --generate-appearances: %d %s" % (code, output))
        else:
            check_clean(generated)
        ink_inside_widgets(pdf, render(out, folder, "built"), render(plain, folder, "plain"))


def ink_inside_widgets(pdf, pages, plain_pages):
    """Every pixel the form changes lies in a widget's displayed box, and
    some do (the check box's)."""
    changed = 0
    for number, (page, (width, height, pixels), (_, _, plain)) in enumerate(zip(pdf.pages, pages, plain_pages), 1):
        boxes = [logical(page, w.Rect) for w in page.obj.get("/Annots") or [] if w.get("/Subtype") == Name.Widget]
        for index in range(len(pixels)):
            if pixels[index] == plain[index]:
                continue
            changed += 1
            x, y = index % width + 0.5, height - index // width - 0.5
            if not any(b[0] - 1 <= x <= b[2] + 1 and b[1] - 1 <= y <= b[3] + 1 for b in boxes):
                fail("built page %d: pixel (%d, %d) changed outside the widgets %s" % (number, x, y, boxes))
                break
    if changed == 0:
        fail("built: the widgets draw nothing")


def copied(form, out):
    check_clean(out)
    pdf = pikepdf.open(out)
    source = pikepdf.open(form)
    walk = Walk(pdf)
    fields = {node.objgen for _, node in walk.nodes.values()}
    names = sorted(Walk(source).nodes)
    if sorted(walk.nodes) != names:
        fail("copied: fields %s, expected %s" % (sorted(walk.nodes), names))
    hung = 0
    for page in pdf.pages:
        for annotation in page.obj.get("/Annots") or []:
            if annotation.get("/Subtype") != Name.Widget or inherited(annotation, "/FT") == Name.Sig:
                continue
            node = annotation if "/T" in annotation else annotation.get("/Parent")
            if not isinstance(node, Dictionary) or node.objgen not in fields:
                fail("copied: a widget on page %s hangs on no copied field" % page.index)
            hung += 1
    print("copied: %d widgets on %d fields" % (hung, len(fields)))
    if hung == 0:
        fail("copied: no widgets")


def qpdf_widgets(path):
    """Fields by qualified name: the field objects, the value and the
    widgets' appearance states, as qpdf --json lists them."""
    code, output = run("qpdf", "--json", "--json-key=acroform", path)
    fields = {}
    for entry in json.loads(output[:output.rindex("}") + 1])["acroform"]["fields"]:
        node = entry["parent"] if not entry["partialname"] else entry["object"]
        objects, values, states = fields.setdefault(entry["fullname"], (set(), set(), []))
        objects.add(node)
        values.add(entry["value"])
        states.append(entry["annotation"]["appearancestate"])
    return fields


def pages(out, ref):
    """The fields of form.pdf and clash.pdf copied page by page: names
    joined or renamed, each field once with its widgets, as the close
    writes them; the fill of out before its close is in out."""
    for path in (out, ref):
        check_clean(path)
    written, expected = qpdf_widgets(out), qpdf_widgets(ref)
    widgets = {"agree": 2, "name": 2, "size": 2, "person.city": 2, "agree[0]": 1}
    filled = {"agree": ({"/Yes"}, ["/Yes", "/Yes"]), "size": ({"/m"}, ["/Off", "/m"])}
    for fields, label in ((written, "out"), (expected, "ref")):
        if sorted(fields) != sorted(widgets):
            fail("pages %s: fields %s, expected %s" % (label, sorted(fields), sorted(widgets)))
        for name, (objects, values, states) in sorted(fields.items()):
            if len(objects) != 1 or len(values) != 1 or len(states) != widgets.get(name):
                fail("pages %s: %s is %s with %d widgets" % (label, name, sorted(objects), len(states)))
    for name in sorted(set(written) & set(expected)):
        got = (written[name][1], sorted(written[name][2]))
        want = filled.get(name, (expected[name][1], sorted(expected[name][2])))
        if got != (want[0], sorted(want[1])):
            fail("pages: %s holds %s, expected %s" % (name, got, want))
    print("pages: %d fields, %d widgets" % (len(written), sum(len(f[2]) for f in written.values())))


def main():
    mode = sys.argv[1]
    if mode == "make":
        make_nested(sys.argv[2])
        make_unplaced(sys.argv[2])
        make_hostile(sys.argv[2])
        make_copyable(sys.argv[2])
    elif mode == "read":
        read(sys.argv[2], sys.argv[3])
    elif mode == "hostile":
        # qpdf names a field of a looping Parent chain through the loop.
        read(sys.argv[2], sys.argv[3], with_qpdf=False)
    elif mode == "built":
        built(sys.argv[2], sys.argv[3])
    elif mode == "copied":
        copied(sys.argv[2], sys.argv[3])
    elif mode == "filled":
        filled(sys.argv[2], sys.argv[3])
    elif mode == "pages":
        pages(sys.argv[2], sys.argv[3])
    elif mode == "timed":
        start = time.monotonic()
        with open(os.devnull, "w") as quiet:
            code = subprocess.run(sys.argv[3:], stdout=quiet).returncode
        took = time.monotonic() - start
        print("%s: %.3f s" % (" ".join(os.path.basename(a) for a in sys.argv[3:]), took))
        if code != 0 or took > float(sys.argv[2]):
            fail("%s: exit %d after %.3f s" % (sys.argv[3:], code, took))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

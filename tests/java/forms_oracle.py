#!/usr/bin/python3
"""The terminal fields of a form as qpdf --json reads them, in the listing
FormsTest makes of the same file through the natives.

    forms_oracle.py FILE

One line per fully qualified name that qpdf lists, sorted:
    name|kind|flags|value|widgets
kind is text, comb, push, check, radio, list or combo; flags the names of
the field flags set (inherited ones included) among those the natives
read, joined by ","; value the text, "on"/"off", the chosen items joined
by ",", or for a radio group the boxes of the chosen button's widgets, with
backslashes, line feeds and carriage returns escaped as \\\\, \\n, \\r;
widgets the sorted boxes of every widget in the page's displayed
coordinates (crop-box corner first, then the rotation), each with the
hidden, locked and no-print annotation flags as three digits. A box is
"left bottom right top" with two decimals.
"""

import base64
import json
import subprocess
import sys

RADIO, PUSH, COMB, COMBO = 0x8000, 0x10000, 0x1000000, 0x20000
COMMON = [("readonly", 1), ("required", 2), ("noexport", 4)]
KIND_FLAGS = {
    "text": [("multiline", 0x1000), ("password", 0x2000), ("nospellcheck", 0x400000), ("noscroll", 0x800000)],
    "list": [("multiselect", 0x200000)],
    "combo": [("edit", 0x40000)],
}
HIDDEN, NO_VIEW_PRINT, LOCKED = 2, 4, 128
MAX_DEPTH = 64


def qpdf_json(path):
    result = subprocess.run(["qpdf", "--json", "--json-key=acroform", "--json-key=pages", "--json-key=qpdf",
                             "--json-stream-data=inline", path], capture_output=True, check=False)
    # Exit status 3 is qpdf's "warnings": the data are still read.
    if result.returncode not in (0, 3):
        sys.exit("qpdf --json %s failed: %s" % (path, result.stderr.decode(errors="replace")))
    return json.loads(result.stdout)


class Objects:
    def __init__(self, document):
        self.table = document["qpdf"][1]

    def get(self, reference):
        entry = self.table.get("obj:" + reference) if isinstance(reference, str) else None
        if entry is None:
            return reference
        return entry.get("value", entry.get("stream", {}).get("dict"))

    def stream_data(self, reference):
        entry = self.table.get("obj:" + reference, {})
        data = entry.get("stream", {}).get("data")
        return base64.b64decode(data) if data is not None else None

    def inherited(self, reference, key):
        node = self.get(reference)
        for _ in range(MAX_DEPTH):
            if not isinstance(node, dict):
                return None
            if key in node:
                return self.get(node[key])
            node = self.get(node.get("/Parent"))
        return None


# PDFDocEncoding where it differs from Latin-1 (0x9F is undefined).
PDF_DOC = dict(zip(range(0x18, 0x20), "\u02d8\u02c7\u02c6\u02d9\u02dd\u02db\u02da\u02dc"))
PDF_DOC.update(zip(range(0x80, 0x9F), "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203a\u2212"
                                     "\u2030\u201e\u201c\u201d\u2018\u2019\u201a\u2122\ufb01\ufb02\u0141"
                                     "\u0152\u0160\u0178\u017d\u0131\u0142\u0153\u0161\u017e"))
PDF_DOC[0xA0] = "\u20ac"


def pdf_text(data):
    """A string's bytes as text: UTF-16 with its byte-order mark, UTF-8
    with its mark, else PDFDocEncoding."""
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return "".join(PDF_DOC.get(byte, chr(byte)) for byte in data)


def text_of(objects, value):
    if value is None:
        return ""
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        return pdf_text(bytes.fromhex(value[2:]))
    if isinstance(value, str) and value.endswith(" R"):
        data = objects.stream_data(value)
        return pdf_text(data) if data is not None else ""
    return str(value)


def escaped(text):
    """A value on one line: backslash, line feed and carriage return as
    \\\\, \\n and \\r."""
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def kind_of(field_type, flags):
    if field_type == "/Tx":
        return "comb" if flags & COMB else "text"
    if field_type == "/Ch":
        return "combo" if flags & COMBO else "list"
    if field_type == "/Btn":
        return "push" if flags & PUSH else "radio" if flags & RADIO else "check"
    return None


def number(value):
    return float(value)


def displayed_box(objects, page, rect):
    left, bottom, right, top = (number(v) for v in (objects.inherited(page, "/CropBox")
                                                   or objects.inherited(page, "/MediaBox")
                                                   or [0, 0, 612, 792]))
    left, right = min(left, right), max(left, right)
    bottom, top = min(bottom, top), max(bottom, top)
    rotate = int(objects.inherited(page, "/Rotate") or 0) % 360
    corners = []
    for x, y in ((number(rect[0]), number(rect[1])), (number(rect[2]), number(rect[3]))):
        corners.append({0: (x - left, y - bottom), 90: (y - bottom, right - x), 180: (right - x, top - y),
                        270: (top - y, x - left)}.get(rotate, (x - left, y - bottom)))
    (x0, y0), (x1, y1) = corners
    return "%.2f %.2f %.2f %.2f" % (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))


def on_state(objects, widget):
    normal = objects.get(objects.get(widget.get("/AP", {})).get("/N")) if isinstance(widget, dict) else None
    if not isinstance(normal, dict):
        return None
    names = [key[1:] for key in normal if key != "/Off"]
    return names[0] if names else None


def describe(objects, pages, name, entries):
    first = entries[0]
    flags = first["fieldflags"]
    kind = kind_of(first["fieldtype"], flags)
    if kind is None:
        return None
    named = [flag for flag, bit in COMMON + KIND_FLAGS.get(kind, []) if flags & bit]
    boxes, chosen_boxes = [], []
    value = first["value"]
    if kind == "radio":
        state = value[1:] if isinstance(value, str) and value.startswith("/") and value != "/Off" else None
        if state is None:
            state = next((e["annotation"]["appearancestate"][1:] for e in entries
                          if e["annotation"]["appearancestate"] not in ("", "/Off")), None)
    for entry in entries:
        annotation = entry["annotation"]
        widget = objects.get(annotation["object"])
        page = pages[entry["pageposfrom1"] - 1] if entry.get("pageposfrom1") else None
        if page is None or not isinstance(widget, dict) or "/Rect" not in widget:
            continue
        box = displayed_box(objects, page, objects.get(widget["/Rect"]))
        shown = annotation["annotationflags"]
        boxes.append("%s %d%d%d" % (box, 1 if shown & HIDDEN else 0, 1 if shown & LOCKED else 0,
                                    0 if shown & NO_VIEW_PRINT else 1))
        if kind == "radio" and state is not None and on_state(objects, widget) == state:
            chosen_boxes.append(box)
    if kind in ("text", "comb"):
        shown_value = text_of(objects, value)
    elif kind == "check":
        if value is not None:
            checked = value != "/Off"
        else:
            checked = any(e["annotation"]["appearancestate"] not in ("", "/Off") for e in entries)
        shown_value = "on" if checked else "off"
    elif kind == "radio":
        shown_value = ";".join(sorted(chosen_boxes))
    elif kind in ("list", "combo"):
        values = value if isinstance(value, list) else [] if value is None else [value]
        shown_value = ",".join(text_of(objects, v) for v in values)
    else:
        shown_value = ""
    return "|".join([name, kind, ",".join(named), escaped(shown_value), ";".join(sorted(boxes))])


def listing(path):
    document = qpdf_json(path)
    objects = Objects(document)
    pages = [page["object"] for page in document.get("pages", [])]
    by_name = {}
    for field in document["acroform"]["fields"]:
        by_name.setdefault(field["fullname"], []).append(field)
    lines = [describe(objects, pages, name, entries) for name, entries in by_name.items()]
    return sorted(line for line in lines if line is not None)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.stdout.write("".join(line + "\n" for line in listing(sys.argv[1])))

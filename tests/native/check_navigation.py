#!/usr/bin/env python3
"""The peers of c_api_navigation: qpdf --json, pikepdf, pdfinfo -dests and
mutool.

  check_navigation.py read FILE LINES...  LINES (c_api_navigation read FILE)
                                          give qpdf's titles, nesting and open
                                          states, pikepdf's bold and italic,
                                          the pages of the destinations qpdf
                                          resolves, their values in the page's
                                          displayed coordinates, and for named
                                          ones what pdfinfo -dests lists, for
                                          each pair of FILE and LINES
  check_navigation.py built OUT           the outline c_api_navigation build
                                          wrote: tree, destinations in page
                                          space, qpdf --check, mutool's Counts
  check_navigation.py copied FILE OUT     OUT's outline is FILE's, on the same
                                          pages
  check_navigation.py make FOLDER         the fixtures: pages.pdf (four turned
                                          pages with offset boxes) and the
                                          damaged outlines next-self.pdf,
                                          next-ring.pdf, dests-kids-cycle.pdf
"""
import json
import re
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

KINDS = ("XYZ", "Fit", "FitB", "FitH", "FitBH", "FitV", "FitBV", "FitR")
# The elements of left, top, right, bottom and zoom by kind.
ELEMENTS = {"XYZ": (2, 3, None, None, 4), "FitH": (None, 2, None, None, None),
            "FitBH": (None, 2, None, None, None), "FitV": (2, None, None, None, None),
            "FitBV": (2, None, None, None, None), "FitR": (2, 5, 4, 3, None)}
failures = []


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def inherited(page, key):
    node = page
    for _ in range(64):
        if node is None:
            return None
        if key in node:
            return node[key]
        node = node.get("/Parent")
    return None


def space(page):
    """The crop box (left, bottom, right, top) and the quarter-turn rotation."""
    box = inherited(page, "/CropBox") or inherited(page, "/MediaBox") or [0, 0, 612, 792]
    l, b, r, t = (float(v) for v in box)
    rotate = int(inherited(page, "/Rotate") or 0) % 360
    return (min(l, r), min(b, t), max(l, r), max(b, t)), rotate if rotate in (0, 90, 180, 270) else 0


def to_logical(page, x, y):
    """A raw point into displayed coordinates; each output follows one input
    and stays None where that input is."""
    return logical(space(page), x, y)


def logical(page_space, x, y):
    """to_logical on a page whose space is known: a page of a manual holds
    hundreds of links, each found in its page tree anew for every point."""
    (l, b, r, t), rotate = page_space
    if rotate == 0:
        return (None if x is None else x - l), (None if y is None else y - b)
    if rotate == 90:
        return (None if y is None else y - b), (None if x is None else r - x)
    if rotate == 180:
        return (None if x is None else r - x), (None if y is None else t - y)
    return (None if y is None else t - y), (None if x is None else x - l)


def to_raw(page, x, y):
    (l, b, r, t), rotate = space(page)
    if rotate == 0:
        return (None if x is None else x + l), (None if y is None else y + b)
    if rotate == 90:
        return (None if y is None else r - y), (None if x is None else x + b)
    if rotate == 180:
        return (None if x is None else r - x), (None if y is None else t - y)
    return (None if y is None else y + l), (None if x is None else t - x)


def num(value):
    return float(value) if isinstance(value, (int, float)) or type(value).__name__ == "Decimal" else None


def shown(values):
    return ",".join("-" if v is None else "%.6g" % v for v in values)


class Document:
    def __init__(self, path):
        self.pdf = pikepdf.open(path)
        self.pages = {page.objgen: index for index, page in enumerate(self.pdf.pages, 1)}
        run = subprocess.run(["qpdf", "--json", "--json-key=outlines", "--json-key=pages", path],
                             capture_output=True, check=False)
        self.json = json.loads(run.stdout)
        self.page_objects = {p["object"]: index for index, p in enumerate(self.json["pages"], 1)}

    def qpdf_items(self):
        """(depth, title, open, dest) as qpdf shows them, in reading order."""
        items = []

        def walk(kids, depth):
            for kid in kids:
                items.append((depth, kid["title"], kid["open"], kid["dest"]))
                walk(kid["kids"], depth + 1)
        walk(self.json["outlines"], 1)
        return items

    def qpdf_page(self, dest):
        if isinstance(dest, dict):
            dest = dest.get("/D")
        if not isinstance(dest, list) or not dest:
            return None, None
        target = dest[0]
        if isinstance(target, str) and target in self.page_objects:
            number = self.page_objects[target]
        elif isinstance(target, int):
            number = target + 1
        else:
            number = 0
        return number, dest

    def expected(self, dest):
        """page/kind/left,top,right,bottom,zoom in displayed coordinates, as
        the host prints it, from an array qpdf resolved."""
        number, array = self.qpdf_page(dest)
        if array is None or len(array) < 2 or not isinstance(array[1], str):
            return "-"
        kind = array[1][1:]
        if kind not in KINDS:
            return "-"
        if number < 1 or number > len(self.pdf.pages):
            return "0/%s" % ("Fit" if kind in ("Fit", "FitB") else kind.replace("B", ""))
        page = self.pdf.pages[number - 1].obj
        raw = [num(array[e]) if e is not None and e < len(array) else None
               for e in ELEMENTS.get(kind, (None,) * 5)]
        left, top = to_logical(page, raw[0], raw[1])
        # The host reads the values of location-and-zoom and rectangle
        # destinations only; a zoom of 0 keeps the viewer's, as null does.
        zoom = raw[4] if raw[4] != 0 else None
        values = [left, top, None, None, zoom] if kind == "XYZ" else [None] * 5
        if kind == "FitR":
            x0, y0 = to_logical(page, raw[0] or 0, raw[3] or 0)
            x1, y1 = to_logical(page, raw[2] or 0, raw[1] or 0)
            values = [min(x0, x1), max(y0, y1), max(x0, x1), min(y0, y1), None]
        family = {"FitB": "Fit", "FitBH": "FitH", "FitBV": "FitV"}.get(kind, kind)
        return "%d/%s/%s" % (number, family, shown(values))


def close(a, b):
    """Destinations as printed, numbers equal within 0.01."""
    pa, pb = a.split("/"), b.split("/")
    if pa[:2] != pb[:2] or len(pa) != len(pb):
        return False
    if len(pa) < 3:
        return True
    for x, y in zip(pa[2].split(","), pb[2].split(",")):
        if (x == "-") != (y == "-") or (x != "-" and abs(float(x) - float(y)) > 0.01):
            return False
    return True


def pdfinfo_dests(path):
    """name -> (page, kind, [numbers or None])."""
    out = subprocess.run(["pdfinfo", "-dests", path], capture_output=True, check=False).stdout
    dests = {}
    for line in out.decode("latin-1").splitlines()[1:]:
        m = re.match(r'\s*(\d+) \[ (\w+)([^\]]*)\] "(.*)"$', line)
        if m:
            values = [None if v == "null" else float(v) for v in m.group(3).split()]
            dests[m.group(4).encode("latin-1")] = (int(m.group(1)), m.group(2), values)
    return dests


def named(item_obj):
    action = item_obj.get("/A")
    dest = action.get("/D") if isinstance(action, Dictionary) else item_obj.get("/Dest")
    return bytes(dest) if isinstance(dest, String) else None


def pikepdf_items(pdf):
    items = []

    def walk(first, depth):
        seen = set()
        node = first
        while isinstance(node, Dictionary) and node.objgen not in seen:
            seen.add(node.objgen)
            items.append((depth, node))
            walk(node.get("/First"), depth + 1)
            node = node.get("/Next")
    outlines = pdf.Root.get("/Outlines")
    if isinstance(outlines, Dictionary):
        walk(outlines.get("/First"), 1)
    return items


def read(path, lines_path):
    doc = Document(path)
    lines = [l.split(" ") for l in open(lines_path, encoding="ascii").read().splitlines() if l.startswith("item")]
    ours = doc.qpdf_items()
    peer = pikepdf_items(doc.pdf)
    if len(lines) != len(ours) or len(peer) != len(ours):
        fail("%s: %d items, qpdf %d, pikepdf %d" % (path, len(lines), len(ours), len(peer)))
        return
    dests = pdfinfo_dests(path)
    for line, (depth, title, is_open, dest), (_, obj) in zip(lines, ours, peer):
        title16 = "".join("%04x" % u for u in
                          [int.from_bytes(title.encode("utf-16-be")[i:i + 2], "big")
                           for i in range(0, len(title.encode("utf-16-be")), 2)])
        flags = int(obj.get("/F", 0)) if isinstance(obj.get("/F"), int) else 0
        want = ["item", str(depth), title16, "open=%d" % is_open, "bold=%d" % (flags >> 1 & 1),
                "italic=%d" % (flags & 1)]
        if line[:6] != want:
            fail("%s: %s, peers %s" % (path, " ".join(line[:6]), " ".join(want)))
        expected = doc.expected(dest)
        got = line[6][5:]
        if not close(got, expected) and not (expected == "-" and got == "-"):
            fail("%s: %s dest %s, qpdf %s" % (path, title, got, expected))
        name = named(obj)
        if name is not None and name in dests and got != "-":
            page, kind, values = dests[name]
            if int(got.split("/")[0]) != page:
                fail("%s: %s page %s, pdfinfo %d" % (path, name, got, page))
            elif kind == "XYZ" and len(values) >= 2:
                # pdfinfo rounds to whole units.
                x, y = to_logical(doc.pdf.pages[page - 1].obj, values[0], values[1])
                ours = [None if v == "-" else float(v) for v in got.split("/")[2].split(",")[:2]]
                if any((a is None) != (b is None) or (a is not None and abs(a - b) > 1)
                       for a, b in zip(ours, (x, y))):
                    fail("%s: %s at %s, pdfinfo %s" % (path, name, got, (x, y)))


def built(out):
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, check=False)
    if check.returncode != 0:
        fail("qpdf --check %s: %s" % (out, check.stdout.decode() + check.stderr.decode()))
    doc = Document(out)
    items = doc.qpdf_items()
    pages = len(doc.pdf.pages)
    titles = ["XYZ", "XYZ null", "Fit", "FitB", "FitH", "FitBV", "FitR", "FitBH"]
    want = []
    for n in range(1, pages + 1):
        even = n % 2 == 0
        want.append((1, "Page %d" % n, even))
        for t in titles:
            want.append((2, t, even if t == "XYZ" else True))
            if t == "XYZ":
                want.append((3, "page-%d" % n, True))
    if [(d, t, o) for d, t, o, _ in items] != want:
        fail("built tree %s, expected %s" % ([(d, t, o) for d, t, o, _ in items], want))
    # The raw arrays: the logical values through the page's transform.
    for depth, title, _, dest in items:
        number, array = doc.qpdf_page(dest)
        if array is None:
            fail("built %s: no destination" % title)
            continue
        page = doc.pdf.pages[number - 1].obj
        kind = array[1][1:]
        raw = [v if not isinstance(v, str) else v for v in array[2:]]
        if title in ("XYZ", "XYZ null") or title.startswith("page-"):
            x, y = to_raw(page, 20.0 if title != "XYZ null" else None, 30.0)
            want_raw = [x, y, 2.0 if title != "XYZ null" else None]
        elif title == "FitR":
            x0, y0 = to_raw(page, 10.0, 20.0)
            x1, y1 = to_raw(page, 60.0, 50.0)
            want_raw = [min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)]
        elif kind in ("FitH", "FitBH", "FitV", "FitBV"):
            want_raw = [None]
        else:
            want_raw = []
        want_kind = {"XYZ null": "XYZ", "Page": "Fit"}.get(title.split(" ")[0] if title.startswith("Page") else title, title)
        if title.startswith("page-"):
            want_kind = "XYZ"
        if kind != want_kind or len(raw) != len(want_raw) or any(
                (a is None) != (b is None) or (a is not None and abs(float(a) - b) > 0.01)
                for a, b in zip(raw, want_raw)):
            fail("built %s on page %d: %s, expected %s %s" % (title, number, array, want_kind, want_raw))
    counts(out)


def counts(out):
    """mutool's objects: every Count is what the open states give."""
    text = subprocess.run(["mutool", "show", out, "grep"], capture_output=True, check=True).stdout.decode("latin-1")
    objects = {}
    for line in text.splitlines():
        m = re.match(r"(\d+) 0 obj (.*)", line)
        if m:
            objects[int(m.group(1))] = m.group(2)
    root_ref = re.search(r"/Outlines (\d+) 0 R", text)
    if root_ref is None:
        fail("%s: no Outlines" % out)
        return

    def ref(obj, key):
        m = re.search(r"/%s (\d+) 0 R" % key, obj)
        return int(m.group(1)) if m else None

    def count(obj):
        m = re.search(r"/Count (-?\d+)", obj)
        return int(m.group(1)) if m else 0

    def visible(number):
        """Items shown below the node when it is open; checks each Count."""
        obj = objects[number]
        total = 0
        child = ref(obj, "First")
        while child is not None:
            below = visible(child)
            total += 1 + (below if count(objects[child]) > 0 else 0)
            child = ref(objects[child], "Next")
        stored = count(obj)
        if total == 0 and stored != 0 or total != 0 and abs(stored) != total:
            fail("%s: object %d Count %d, %d below" % (out, number, stored, total))
        return total
    visible(int(root_ref.group(1)))


def copied(path, out):
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, check=False)
    if check.returncode != 0:
        fail("qpdf --check %s: %s" % (out, check.stdout.decode()))
    source, copy = Document(path), Document(out)
    a, b = source.qpdf_items(), copy.qpdf_items()
    if [(d, t, o) for d, t, o, _ in a] != [(d, t, o) for d, t, o, _ in b]:
        fail("%s: copied tree differs" % out)
        return
    for (_, title, _, da), (_, _, _, db) in zip(a, b):
        if source.qpdf_page(da)[0] != copy.qpdf_page(db)[0]:
            fail("%s: %s on page %s, copied on %s" % (out, title, source.qpdf_page(da)[0], copy.qpdf_page(db)[0]))


def make(folder):
    """pages.pdf: four pages turned by 0, 90, 180 and 270 degrees, their
    crop boxes inside media boxes that do not start at the origin; and the
    damaged outlines."""
    pdf = pikepdf.new()
    for rotate in (0, 90, 180, 270):
        pdf.add_blank_page(page_size=(300, 200))
        page = pdf.pages[-1].obj
        page.MediaBox = Array([50, 30, 350, 230])
        page.CropBox = Array([60, 40, 340, 220])
        page.Rotate = rotate
    pdf.save(folder + "/pages.pdf")
    cycles(folder)


def cycles(folder):
    def base():
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(100, 100))
        return pdf

    def item(pdf, title, parent, **entries):
        return pdf.make_indirect(Dictionary(Title=String(title), Parent=parent, **entries))

    pdf = base()
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    a = item(pdf, "self", root, Dest=Array([pdf.pages[0].obj, Name.Fit]))
    a.Next = a
    root.First = root.Last = a
    root.Count = 1
    pdf.Root.Outlines = root
    pdf.save(folder + "/next-self.pdf")

    pdf = base()
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    ring = [item(pdf, t, root) for t in ("a", "b", "c")]
    for i, node in enumerate(ring):
        node.Next = ring[(i + 1) % 3]
        node.Prev = ring[(i - 1) % 3]
    root.First, root.Last, root.Count = ring[0], ring[2], 3
    pdf.Root.Outlines = root
    pdf.save(folder + "/next-ring.pdf")

    pdf = base()
    top = pdf.make_indirect(Dictionary())
    kid = pdf.make_indirect(Dictionary(Kids=Array([top])))
    top.Kids = Array([kid])
    pdf.Root.Names = Dictionary(Dests=top)
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    a = item(pdf, "named", root, Dest=String("nowhere"))
    root.First = root.Last = a
    root.Count = 1
    pdf.Root.Outlines = root
    pdf.save(folder + "/dests-kids-cycle.pdf")


def main():
    command = sys.argv[1]
    if command == "read":
        for document, lines in zip(sys.argv[2::2], sys.argv[3::2]):
            read(document, lines)
    elif command == "built":
        built(sys.argv[2])
    elif command == "copied":
        copied(sys.argv[2], sys.argv[3])
    elif command == "make":
        make(sys.argv[2])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The navigation peer of the link and outline tests, with python3-pikepdf.

  navigation.py list FILE        the links and the outline of FILE as pikepdf
                                 reads them, named destinations resolved
                                 through Dests and the name tree
  navigation.py qpdf FILE        the outline as qpdf --json shows it: depth,
                                 open state and title
  navigation.py check FILE       the link faults of FILE's outline: Prev and
                                 Next that do not name the neighbours, a
                                 Parent, First, Last or Count that do not fit
  navigation.py make FOLDER      the fixtures: nav.pdf (links of every kind,
                                 a nested outline), and the damaged outlines
                                 next-cycle.pdf, first-root.pdf,
                                 parent-annot.pdf, deep.pdf
  navigation.py big FILE N       an outline of N items, ten to a level-one item
  navigation.py walk FILE        seconds pikepdf's open_outline() walk takes
"""
import decimal
import json
import subprocess
import sys
import time

import pikepdf
from pikepdf import Array, Dictionary, Name, String

KINDS = {
    "/XYZ": (2, 3, None, None, 4),
    "/Fit": (None,) * 5,
    "/FitH": (None, 2, None, None, None),
    "/FitV": (2, None, None, None, None),
    "/FitR": (2, 5, 4, 3, None),
    "/FitB": (None,) * 5,
    "/FitBH": (None, 2, None, None, None),
    "/FitBV": (2, None, None, None, None),
}


def number(value):
    return "%.6g" % float(value)


def hexed(text):
    return bytes(text).hex() if isinstance(text, String) else "-"


def is_number(value):
    return isinstance(value, (int, float, decimal.Decimal)) and not isinstance(value, bool)


def launched(script):
    """The quoted argument of app.launchURL( on the first line of a script string."""
    if not isinstance(script, String):
        return None
    raw = bytes(script)
    text = raw.decode("utf-16") if raw[:2] in (b"\xfe\xff", b"\xff\xfe") else str(script)
    line = text.splitlines()[0] if text else ""
    at = line.find("app.launchURL(")
    if at < 0 or at + 14 >= len(line):
        return None
    quote = line[at + 14]
    end = line.find(quote, at + 15)
    return line[at + 15:end].encode("utf-8") if end >= 0 else None


class Reader:
    def __init__(self, pdf):
        self.pdf = pdf
        self.pages = {page.objgen: index for index, page in enumerate(pdf.pages, 1)}
        root = pdf.Root
        self.dests = root.get("/Dests")
        names = root.get("/Names")
        self.tree = pikepdf.NameTree(names.Dests) if names is not None and "/Dests" in names else None

    def resolve(self, dest):
        """The explicit array of a destination, or None."""
        if isinstance(dest, Name):
            dest = self.dests.get(dest) if isinstance(self.dests, Dictionary) else None
        elif isinstance(dest, String):
            if self.tree is None:
                return None
            dest = self.tree.get(bytes(dest).decode("latin-1"))
        if isinstance(dest, Dictionary):
            dest = dest.get("/D")
        return dest if isinstance(dest, Array) else None

    def page(self, dest):
        if len(dest) == 0:
            return 1
        target = dest[0]
        if isinstance(target, Dictionary) and target.is_indirect:
            return self.pages.get(target.objgen, 0)
        if isinstance(target, Dictionary):
            return 0
        # Page numbers are 32-bit integers: the largest index stays the last.
        index = min(int(target), 2**31 - 1) if is_number(target) else 0
        return min(index + 1, 2**31 - 1) if index >= 0 else 0

    def shown(self, dest):
        """page/kind/left,top,right,bottom,zoom of a resolved destination."""
        if dest is None:
            return "-"
        kind = str(dest[1]) if len(dest) > 1 and isinstance(dest[1], Name) else "-"
        coordinates = []
        for position in KINDS.get(kind, (None,) * 5):
            value = dest[position] if position is not None and position < len(dest) else None
            coordinates.append(number(value) if is_number(value) else "-")
        return "%d/%s/%s" % (self.page(dest), kind[1:] if kind != "-" else "-", ",".join(coordinates))

    def links(self):
        lines = []
        for page_index, page in enumerate(self.pdf.pages):
            annots = page.obj.get("/Annots")
            if not isinstance(annots, Array):
                continue
            for index, annot in enumerate(annots):
                if not isinstance(annot, Dictionary) or annot.get("/Subtype") != Name.Link:
                    continue
                action = annot.get("/A")
                kind = str(action.S)[1:] if isinstance(action, Dictionary) and isinstance(action.get("/S"), Name) else "-"
                if isinstance(action, Dictionary):
                    dest = self.resolve(action.get("/D")) if kind == "GoTo" else None
                    uri = action.get("/URI")
                    if not isinstance(uri, String) and kind == "JavaScript":
                        uri = launched(action.get("/JS"))
                    uri = str(uri).encode("utf-8") if isinstance(uri, String) else uri
                else:
                    dest = self.resolve(annot.get("/Dest"))
                    uri = None
                lines.append("link p%d i%d dest=%s action=%s uri=%s" % (
                    page_index, index, self.shown(dest), kind, uri.hex() if uri else "-"))
        return lines

    def outline(self):
        lines = []
        # As deep as the library loads (kMaxOutlineDepth): pikepdf stops at 15.
        with self.pdf.open_outline(max_depth=256) as outline:
            def walk(items, depth):
                for item in items:
                    raw = item.obj
                    count = int(raw.get("/Count", 0))
                    # An action's D, of whatever action, else Dest.
                    dest = item.destination
                    if item.action is not None and "/D" in item.action:
                        dest = item.action.D
                    resolved = self.resolve(dest) if dest is not None else None
                    page = self.page(resolved) if resolved is not None else 0
                    lines.append("item %d %s open=%d count=%d page=%d" % (
                        depth, item.title.encode("utf-8").hex(), 0 if item.is_closed else 1, count, page))
                    walk(item.children, depth + 1)
            walk(outline.root, 1)
        return lines


def qpdf_outline(path):
    shown = json.loads(subprocess.run(["qpdf", "--json", "--json-key=outlines", path],
                                      capture_output=True, check=False).stdout or b"{}")
    lines = []

    def walk(items, depth):
        for item in items:
            lines.append("%d %d %s" % (depth, 1 if item["open"] else 0, item["title"].encode("utf-8").hex()))
            walk(item["kids"], depth + 1)
    walk(shown.get("outlines", []), 1)
    return lines


def check(path):
    pdf = pikepdf.open(path)
    faults = []
    seen = set()

    def walk(node):
        """The number of descendants open below node."""
        visible = 0
        previous = None
        item = node.get("/First")
        while item is not None:
            if item.objgen in seen:
                faults.append("loop at %d" % item.objgen[0])
                break
            seen.add(item.objgen)
            prev = item.get("/Prev")
            if (prev is None) != (previous is None) or (prev is not None and prev.objgen != previous.objgen):
                faults.append("stale Prev at %d" % item.objgen[0])
            parent = item.get("/Parent")
            if parent is None or parent.objgen != node.objgen:
                faults.append("Parent at %d" % item.objgen[0])
            below = walk(item)
            count = int(item.get("/Count", 0))
            if below > 0 and abs(count) != below:
                faults.append("Count %d at %d, %d below" % (count, item.objgen[0], below))
            visible += 1 + (below if count > 0 else 0)
            previous = item
            item = item.get("/Next")
        last = node.get("/Last")
        if (last is None) != (previous is None) or (last is not None and last.objgen != previous.objgen):
            faults.append("Last at %d" % node.objgen[0])
        return visible

    root = pdf.Root.get("/Outlines")
    if root is not None:
        visible = walk(root)
        if visible != int(root.get("/Count", 0)):
            faults.append("root Count %d, %d open" % (int(root.get("/Count", 0)), visible))
    for fault in faults:
        print(fault)


def item(pdf, title, parent, **entries):
    made = pdf.make_indirect(Dictionary(Title=String(title), Parent=parent, **entries))
    return made


def chain(pdf, parent, children, count_sign=1):
    """Links children (indirect dictionaries) below parent."""
    for before, after in zip(children, children[1:]):
        before.Next = after
        after.Prev = before
    parent.First = children[0]
    parent.Last = children[-1]


def make(folder):
    pdf = pikepdf.new()
    for _ in range(3):
        pdf.add_blank_page(page_size=(200, 200))
    p = [page.obj for page in pdf.pages]
    pdf.Root.Dests = Dictionary(there=Array([p[2], Name.FitH, 50]))
    names = pikepdf.NameTree.new(pdf)
    names["tree"] = Array([p[1], Name.FitR, 1, 2, 3, 4])
    names["wrapped"] = Dictionary(D=Array([p[0], Name.XYZ, 10, None, 2]))
    pdf.Root.Names = Dictionary(Dests=names.obj)
    shared = pdf.make_indirect(Dictionary(S=Name.GoTo, D=Array([p[1], Name.XYZ, 5, 6, 0])))
    rect = Array([10, 10, 60, 30])
    links = [
        Dictionary(A=shared),
        Dictionary(A=shared, H=Name.O),
        Dictionary(A=Dictionary(S=Name.URI, URI=String("http://a.example/x")), Dest=Array([p[0], Name.Fit])),
        Dictionary(Dest=Name.there),
        Dictionary(Dest=Array([p[2], Name.FitBV, 7]), QuadPoints=Array([10, 10, 60, 10, 60, 30, 10, 30])),
        Dictionary(A=Dictionary(S=Name.JavaScript, JS=String("app.launchURL('http://b.example/', true);"))),
        Dictionary(A=Dictionary(S=Name.GoTo, D=String("tree"))),
        Dictionary(A=Dictionary(S=Name.Launch, F=String("x.pdf"))),
        Dictionary(Dest=Array([4, Name.Fit])),
    ]
    annots = Array()
    for entries in links:
        link = Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect)
        for key, value in entries.items():
            link[key] = value
        annots.append(pdf.make_indirect(link))
    p[0].Annots = annots
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    first = item(pdf, "First", root, Dest=Array([p[0], Name.Fit]))
    second = item(pdf, "Zweit\u00e9", root, A=shared)
    third = item(pdf, "Third", root, Dest=String("wrapped"))
    kids = [item(pdf, "A", second, Dest=Name.there), item(pdf, "B", second, Dest=String("tree"))]
    grand = [item(pdf, "C", kids[1], A=Dictionary(S=Name.URI, URI=String("http://c.example/")))]
    chain(pdf, kids[1], grand)
    kids[1].Count = -1
    chain(pdf, second, kids)
    second.Count = 2
    chain(pdf, root, [first, second, third])
    root.Count = 5
    pdf.Root.Outlines = root
    pdf.save(folder + "/nav.pdf", static_id=True)

    damaged = {
        "next-cycle": lambda pdf, root: cycle_next(pdf, root),
        "first-root": lambda pdf, root: first_root(pdf, root),
        "parent-annot": lambda pdf, root: parent_annot(pdf, root),
        "deep": lambda pdf, root: deep(pdf, root, 100000),
    }
    for name, build in damaged.items():
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(200, 200))
        root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
        build(pdf, root)
        pdf.Root.Outlines = root
        pdf.save(folder + "/" + name + ".pdf", static_id=True)


def cycle_next(pdf, root):
    a, b = item(pdf, "A", root), item(pdf, "B", root)
    a.Next, b.Next, b.Prev = b, a, a
    root.First, root.Last, root.Count = a, b, 2


def first_root(pdf, root):
    a = item(pdf, "A", root, First=root, Last=root, Count=3)
    root.First, root.Last, root.Count = a, a, 4


def parent_annot(pdf, root):
    annot = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Text, Rect=Array([0, 0, 1, 1])))
    pdf.pages[0].obj.Annots = Array([annot])
    a = item(pdf, "A", annot)
    root.First, root.Last, root.Count = a, a, 1


def deep(pdf, root, depth):
    node = root
    for level in range(depth):
        child = item(pdf, "L", node, Count=1)
        node.First = node.Last = child
        node = child
    del node["/Count"]
    root.Count = 1


def big(path, count):
    pdf = pikepdf.new()
    page = pdf.add_blank_page(page_size=(200, 200)).obj
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    tops = []
    for top in range(count // 10):
        parent = item(pdf, "T%d" % top, root, Dest=Array([page, Name.Fit]))
        kids = [item(pdf, "K%d" % kid, parent, Dest=Array([page, Name.Fit])) for kid in range(9)]
        chain(pdf, parent, kids)
        parent.Count = 9
        tops.append(parent)
    chain(pdf, root, tops)
    root.Count = len(tops) * 10
    pdf.Root.Outlines = root
    pdf.save(path, static_id=True)


def walk_time(path):
    pdf = pikepdf.open(path)
    start = time.perf_counter()
    titles = 0
    with pdf.open_outline() as outline:
        stack = list(outline.root)
        while stack:
            node = stack.pop()
            titles += len(node.title)
            stack.extend(node.children)
    print("%.6f" % (time.perf_counter() - start))


def main():
    command = sys.argv[1]
    if command == "list":
        reader = Reader(pikepdf.open(sys.argv[2]))
        sys.stdout.write("".join(line + "\n" for line in reader.links() + reader.outline()))
    elif command == "qpdf":
        sys.stdout.write("".join(line + "\n" for line in qpdf_outline(sys.argv[2])))
    elif command == "check":
        check(sys.argv[2])
    elif command == "make":
        make(sys.argv[2])
    elif command == "big":
        big(sys.argv[2], int(sys.argv[3]))
    elif command == "walk":
        walk_time(sys.argv[2])


if __name__ == "__main__":
    main()

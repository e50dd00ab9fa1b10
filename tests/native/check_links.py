#!/usr/bin/env python3
"""The peers of c_api_links: pikepdf, pdfinfo -url, pdfdetach and qpdf.

  check_links.py read FILE LINES...     LINES (c_api_links read FILE) list
                                        per page the links a pikepdf walk of
                                        /Annots finds followable, with their
                                        kinds, URIs (and pdfinfo -url's),
                                        target pages, areas and boxes in the
                                        page's displayed coordinates, for
                                        each pair of FILE and LINES
  check_links.py built OUT              the links c_api_links build made, as
                                        pikepdf reads them; pdfinfo -url,
                                        pdfdetach and qpdf --check
  check_links.py copied FILE OUT N      the links of OUT's page N go where
                                        FILE's do, to the copied pages
  check_links.py settings FILE LINES OUT  the viewer settings the host read,
                                        as the catalog maps them, and OUT's
                                        catalog holds FILE's
  check_links.py set OUT                the settings c_api_links set wrote
  check_links.py make FOLDER            the turned pages (as for the outline
                                        host), links.pdf with links followed
                                        and not, and one file per viewer
                                        setting
"""
import re
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

import check_navigation as navigation

failures = []
TOLERANCE = 1e-4
LAYOUTS = {"SinglePage": (0, 0), "OneColumn": (0, 1), "TwoPageLeft": (1, 0), "TwoColumnLeft": (1, 1),
           "TwoPageRight": (2, 0), "TwoColumnRight": (2, 1)}
PANES = {"UseNone": 0, "UseOutlines": 1, "UseThumbs": 2, "UseOC": 3, "UseAttachments": 4}
FLAGS = ("HideToolbar", "HideMenubar", "DisplayDocTitle")


def fail(text):
    failures.append(text)
    print("FAIL " + text)


def name_of(value):
    return str(value)[1:] if isinstance(value, Name) else None


def text_units(raw):
    """A PDF text string as UTF-16 code units, as the host prints them."""
    if raw.startswith(b"\xfe\xff"):
        text = raw[2:].decode("utf-16-be", errors="replace")
    else:
        text = raw.decode("pdfdoc", errors="replace")
    data = text.encode("utf-16-be")
    return "".join("%04x" % int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2))


def name_tree(node, names, depth=0):
    """Every key of a name tree into names, a depth bound against cycles."""
    if not isinstance(node, Dictionary) or depth > 32:
        return
    pairs = node.get("/Names")
    if isinstance(pairs, Array):
        # Taken out of the array at once: each index into it costs as much.
        pairs = list(pairs)
        for key, value in zip(pairs[0::2], pairs[1::2]):
            names.setdefault(bytes(key), value)
    for kid in node.get("/Kids") or []:
        name_tree(kid, names, depth + 1)


class Lookups:
    """A document's named destinations and page numbers, read once."""

    def __init__(self, pdf):
        self.pdf = pdf
        self.pages = {page.obj.objgen: index for index, page in enumerate(pdf.pages, 1)}
        self.strings = {}
        names = pdf.Root.get("/Names")
        name_tree(names.get("/Dests") if isinstance(names, Dictionary) else None, self.strings)
        dests = pdf.Root.get("/Dests")
        self.names = dict(dests.items()) if isinstance(dests, Dictionary) else {}

    def resolve(self, dest):
        """A destination as an array, names looked up; None when not found."""
        if isinstance(dest, Name):
            dest = self.names.get(str(dest))
        elif isinstance(dest, String):
            dest = self.strings.get(bytes(dest))
        if isinstance(dest, Dictionary):
            dest = dest.get("/D")
        return dest if isinstance(dest, Array) else None

    def page_number(self, array):
        if not isinstance(array, Array) or len(array) == 0:
            return 0
        target = array[0]
        if isinstance(target, int):
            return target + 1 if 0 <= target < len(self.pages) else 0
        return self.pages.get(target.objgen, 0) if isinstance(target, Dictionary) else 0


def link_kind(lookups, annot):
    """(kind, destination) of a listed link, None for one not listed."""
    action = annot.get("/A")
    if isinstance(action, Dictionary):
        kind = name_of(action.get("/S"))
        if kind == "URI":
            return 2, None
        if kind == "GoToE":
            return 3, None
        if kind != "GoTo":
            return None
        dest = action.get("/D")
    else:
        dest = annot.get("/Dest")
    if dest is None:
        return None
    if isinstance(dest, (Name, String)):
        array = lookups.resolve(dest)
        return (1, array) if array is not None else None
    return 1, dest if isinstance(dest, Array) else None


def numbers(array):
    try:
        return [float(v) for v in array]
    except (TypeError, ValueError):
        return []


def corners(annot):
    """The four numbers of the annotation's rectangle, zeros where it has none."""
    return (numbers(annot.get("/Rect") or []) + [0, 0, 0, 0])[:4]


def area(page_space, annot, rect=None):
    """The quadrilaterals as 8 numbers each, in displayed coordinates of the
    page whose space (navigation.space) is given; rect is corners(annot)
    when the caller has it."""
    quads = numbers(annot.get("/QuadPoints") or [])
    quads = quads[:len(quads) // 8 * 8]
    if not quads:
        l, b, r, t = rect or corners(annot)
        quads = [] if (l, b, r, t) == (0, 0, 0, 0) else [l, b, r, b, r, t, l, t]
    out = []
    for i in range(0, len(quads), 2):
        out.extend(navigation.logical(page_space, quads[i], quads[i + 1]))
    return out


def box(page_space, annot, rect=None):
    l, b, r, t = rect or corners(annot)
    x0, y0 = navigation.logical(page_space, l, b)
    x1, y1 = navigation.logical(page_space, r, t)
    return [min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)]


def close(a, b, tolerance=TOLERANCE):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def parse(line):
    fields = line.split(" ")
    values = dict(f.split("=", 1) for f in fields[4:])
    values["page"], values["index"], values["kind"] = int(fields[1]), int(fields[2]), int(fields[3])
    values["area"] = [] if values["area"] == "-" else [float(v) for v in values["area"].replace(";", ",").split(",")]
    values["box"] = [float(v) for v in values["box"].split(",")]
    return values


def pdfinfo_urls(path):
    out = subprocess.run(["pdfinfo", "-url", path], capture_output=True, check=False).stdout
    urls = []
    for line in out.decode("latin-1").splitlines()[1:]:
        m = re.match(r"\s*(\d+)\s+Annotation\s+(.*)$", line)
        if m:
            urls.append((int(m.group(1)), m.group(2)))
    return sorted(urls)


def read(path, lines_path):
    pdf = pikepdf.open(path)
    lookups = Lookups(pdf)
    lines = [parse(l) for l in open(lines_path, encoding="ascii").read().splitlines() if l.startswith("link ")]
    expected = []
    for number, page in enumerate(pdf.pages, 1):
        annots = page.obj.get("/Annots")
        page_space = navigation.space(page.obj) if isinstance(annots, Array) else None
        for annot in annots if isinstance(annots, Array) else []:
            if isinstance(annot, Dictionary) and annot.get("/Subtype") == Name.Link:
                listed = link_kind(lookups, annot)
                if listed is not None:
                    expected.append((number, page_space, annot, listed))
    if len(lines) != len(expected):
        fail("%s: %d links, pikepdf %d" % (path, len(lines), len(expected)))
        return
    web = []
    for line, (number, page_space, annot, (kind, dest)) in zip(lines, expected):
        where = "%s page %d link %d" % (path, number, line["index"])
        if line["page"] != number or line["kind"] != kind:
            fail("%s: kind %d on page %d, pikepdf %d on %d" % (where, line["kind"], line["page"], kind, number))
            continue
        if kind == 1 and int(line["dest"]) != lookups.page_number(dest):
            fail("%s: target %s, pikepdf %d" % (where, line["dest"], lookups.page_number(dest)))
        if kind == 2:
            uri = annot.A.get("/URI")
            want = text_units(bytes(uri)) if isinstance(uri, String) else "-"
            if line["uri"] != want:
                fail("%s: uri %s, pikepdf %s" % (where, line["uri"], want))
            if isinstance(uri, String) and all(b < 128 for b in bytes(uri)):
                web.append((number, bytes(uri).decode("ascii")))
        # A manual's tens of thousands of links: each number pikepdf gives
        # costs more than the comparison.
        rect = corners(annot)
        if not close(line["area"], area(page_space, annot, rect)):
            fail("%s: area %s, pikepdf %s" % (where, line["area"], area(page_space, annot, rect)))
        if not close(line["box"], box(page_space, annot, rect)):
            fail("%s: box %s, pikepdf %s" % (where, line["box"], box(page_space, annot, rect)))
        flags = int(annot.get("/F", 0)) if isinstance(annot.get("/F"), int) else 0
        if (line["hidden"], line["noprint"]) != (str(flags >> 1 & 1), str(0 if flags & 4 else 1)):
            fail("%s: flags %s %s, F %d" % (where, line["hidden"], line["noprint"], flags))
    peer = [u for u in pdfinfo_urls(path) if u in web or u[1].isascii()]
    if sorted(web) != peer:
        fail("%s: web links %s, pdfinfo -url %s" % (path, sorted(web)[:5], peer[:5]))


def border(annot):
    """(width, dash) of /BS, else of /Border."""
    style = annot.get("/BS")
    if isinstance(style, Dictionary):
        return float(style.get("/W", 1)), numbers(style.get("/D") or [])
    array = annot.get("/Border")
    if isinstance(array, Array) and len(array) >= 3:
        return float(array[2]), numbers(array[3]) if len(array) > 3 else []
    return 1.0, []


def raw(page, values):
    out = []
    for i in range(0, len(values), 2):
        out.extend(navigation.to_raw(page, values[i], values[i + 1]))
    return out


def quads(x, y, w, h):
    """The two quadrilaterals c_api_links builds at (x, y)."""
    return [x, y, x + w, y, x + w, y + h, x, y + h,
            x + w + 5, y, x + w + 25, y + 5, x + w + 20, y + h, x + w, y + h - 5]


def check_rect(where, page, annot, rect):
    l, b, r, t = rect
    corners = raw(page, [l, b, r, t])
    want = [min(corners[0], corners[2]), min(corners[1], corners[3]),
            max(corners[0], corners[2]), max(corners[1], corners[3])]
    got = sorted(numbers(annot.Rect)[0::2]) + sorted(numbers(annot.Rect)[1::2])
    got = [got[0], got[2], got[1], got[3]]
    # A link turned with its page keeps its hull widened by 1.
    if not close(got, want, 1.0001):
        fail("%s: Rect %s, expected %s" % (where, got, want))


def built(out):
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, check=False)
    text = check.stdout.decode() + check.stderr.decode()
    if check.returncode != 0 or "WARNING" in text:
        fail("qpdf --check %s: %s" % (out, text))
    pdf = pikepdf.open(out)
    lookups = Lookups(pdf)
    count = len(pdf.pages)
    uris = []
    for index, page in enumerate(pdf.pages):
        page = page.obj
        annots = list(page.get("/Annots") or [])
        where = "%s page %d" % (out, index + 1)
        if len(annots) != 6:
            fail("%s: %d annotations" % (where, len(annots)))
            continue
        for number, annot in enumerate(annots):
            kind, dest = link_kind(lookups, annot) or (0, None)
            if kind != 1 + number // 2:
                fail("%s link %d: kind %d" % (where, number, kind))
            if kind == 1 and (lookups.page_number(dest) != (index + 1) % count + 1 or str(dest[1]) != "/Fit"):
                fail("%s link %d: destination %s" % (where, number, dest))
        check_rect(where, page, annots[0], (10, 20, 60, 50))
        check_rect(where, page, annots[2], (10, 60, 60, 90))
        check_rect(where, page, annots[4], (10, 100, 60, 130))
        for number, y in ((1, 20), (3, 60), (5, 100)):
            want = raw(page, quads(80, y, 40, 20))
            if not close(numbers(annots[number].get("/QuadPoints") or []), want):
                fail("%s link %d: QuadPoints %s, expected %s" % (where, number, annots[number].get("/QuadPoints"), want))
        if border(annots[0]) != (2.0, []) or numbers(annots[0].get("/C") or []) != [1, 0, 0]:
            fail("%s: solid border %s C %s" % (where, border(annots[0]), annots[0].get("/C")))
        if border(annots[2]) != (1.5, [3.0, 2.0]) or numbers(annots[2].get("/C") or []) != [1, 0, 0]:
            fail("%s: dashed border %s C %s" % (where, border(annots[2]), annots[2].get("/C")))
        if numbers(annots[4].get("/C") or []):
            fail("%s: border without colour has C %s" % (where, annots[4].get("/C")))
        for number, uri in ((2, b"https://example.org/stra%C3%9Fe"), (3, b"https://example.org/page-%d" % (index + 1))):
            if bytes(annots[number].A.URI) != uri:
                fail("%s link %d: URI %s" % (where, number, bytes(annots[number].A.URI)))
            uris.append((index + 1, uri.decode()))
        for number in (4, 5):
            action = annots[number].A
            target = action.get("/T")
            if (list(action.D) != [0, Name.XYZ, None, None, None] or not isinstance(target, Dictionary)
                    or target.get("/R") != Name.C or bytes(target.get("/N", b"")) != b"attached.pdf"):
                fail("%s link %d: embedded go-to %s" % (where, number, action))
        if annots[4].A.get("/NewWindow") is not None or annots[5].A.get("/NewWindow") is not True:
            fail("%s: NewWindow %s %s" % (where, annots[4].A.get("/NewWindow"), annots[5].A.get("/NewWindow")))
    if pdfinfo_urls(out) != sorted(uris):
        fail("%s: pdfinfo -url %s, expected %s" % (out, pdfinfo_urls(out), sorted(uris)))
    listed = subprocess.run(["pdfdetach", "-list", out], capture_output=True, check=False).stdout.decode()
    if not re.search(r"^\d+: attached\.pdf$", listed, re.M):
        fail("%s: pdfdetach lists %s" % (out, listed))


def copied(path, out, number):
    source, copy = Lookups(pikepdf.open(path)), Lookups(pikepdf.open(out))

    def links(lookups):
        annots = lookups.pdf.pages[number - 1].obj.get("/Annots") or []
        return [(annot, link_kind(lookups, annot)) for annot in annots
                if isinstance(annot, Dictionary) and annot.get("/Subtype") == Name.Link]
    want = [(a, k) for a, k in links(source) if k is not None]
    got = links(copy)
    if len(got) != len(want) or not want:
        fail("%s: %d links on page %d, %s has %d" % (out, len(got), number, path, len(want)))
        return
    for (a, (kind, dest)), (b, listed) in zip(want, got):
        if listed is None or listed[0] != kind:
            fail("%s: link kind %s, source %d" % (out, listed, kind))
        elif kind == 1 and copy.page_number(listed[1]) != source.page_number(dest):
            fail("%s: link to page %d, source to %d" % (out, copy.page_number(listed[1]), source.page_number(dest)))
        elif not close(box(navigation.space(copy.pdf.pages[number - 1].obj), b),
                       box(navigation.space(source.pdf.pages[number - 1].obj), a)):
            fail("%s: link at %s, source at %s" % (out, b.Rect, a.Rect))


def expected_settings(catalog):
    """The host's line for a catalog, as the interface maps it."""
    layout = name_of(catalog.get("/PageLayout"))
    shown = "layout=-" if layout is None else "layout=%d,%d" % LAYOUTS.get(layout, (0, 0))
    mode = name_of(catalog.get("/PageMode"))
    preferences = catalog.get("/ViewerPreferences")
    preferences = preferences if isinstance(preferences, Dictionary) else Dictionary()
    pane = mode
    if mode == "FullScreen":
        pane = name_of(preferences.get("/NonFullScreenPageMode"))
    shown += " pane=-" if pane is None else " pane=%d" % PANES.get(pane, 0)
    shown += " full=%d" % (mode == "FullScreen")
    for key, label in zip(FLAGS, ("toolbar", "menubar", "title")):
        shown += " %s=%d" % (label, preferences.get("/" + key) is True)
    return shown


def entries(catalog):
    return {key: repr(catalog.get(key)) for key in ("/PageLayout", "/PageMode", "/ViewerPreferences")}


def settings(path, lines_path, out):
    catalog = pikepdf.open(path).Root
    want = expected_settings(catalog)
    lines = open(lines_path, encoding="ascii").read().splitlines()
    for line in lines:
        label, shown = line.split(" ", 1)
        if shown != want:
            fail("%s: %s %s, expected %s" % (path, label, shown, want))
    if len(lines) != 3:
        fail("%s: %d lines" % (path, len(lines)))
    written = pikepdf.open(out).Root
    if entries(written) != entries(catalog):
        fail("%s: copied %s, source %s" % (out, entries(written), entries(catalog)))


def set_settings(out):
    catalog = pikepdf.open(out).Root
    preferences = catalog.get("/ViewerPreferences")
    want = {"/NonFullScreenPageMode": "/UseThumbs", "/HideToolbar": "True", "/DisplayDocTitle": "True"}
    got = {k: str(v) for k, v in preferences.items()} if isinstance(preferences, Dictionary) else None
    if catalog.get("/PageLayout") != Name.TwoColumnRight or catalog.get("/PageMode") != Name.FullScreen or got != want:
        fail("%s: %s %s %s" % (out, catalog.get("/PageLayout"), catalog.get("/PageMode"), got))


def mixed(folder):
    """links.pdf: on a turned page, links a viewer follows (a URI, a UTF-16
    URI, a named destination, a hidden one not printed) beside links it does
    not list (a launch, a script, a name not found)."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 200))
    page = pdf.pages[0].obj
    page.Rotate = 90
    page.CropBox = Array([10, 20, 290, 190])

    def link(rect, **entries):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array(rect), **entries))
    action = Dictionary
    pdf.Root.Dests = Dictionary(here=Array([page, Name.Fit]))
    page.Annots = Array([
        link([20, 30, 60, 50], A=action(S=Name.Launch, F=String("calc"))),
        link([20, 60, 60, 80], A=action(S=Name.URI, URI=String("https://example.org/a"))),
        link([20, 90, 60, 110], A=action(S=Name.URI, URI=String(b"\xfe\xff\x00h\x00\xe9"))),
        link([20, 120, 60, 140], A=action(S=Name.JavaScript, JS=String("app.alert(1)"))),
        link([70, 30, 110, 50], Dest=Name.here, F=2),
        link([70, 60, 110, 80], Dest=Name.nowhere),
        link([70, 90, 110, 110], A=action(S=Name.GoTo, D=Array([page, Name.XYZ, 80, 100, 0])),
             QuadPoints=Array([70, 90, 110, 90, 110, 110, 70, 110, 1, 2, 3])),
        link([0, 0, 0, 0], Dest=Array([page, Name.Fit])),
    ])
    pdf.save(folder + "/links.pdf")


def make(folder):
    navigation.make(folder)
    mixed(folder)
    cases = [{"/PageLayout": Name("/" + n)} for n in list(LAYOUTS) + ["Bogus"]]
    cases += [{"/PageMode": Name("/" + n)} for n in list(PANES) + ["Bogus"]]
    cases += [{"/PageMode": Name.FullScreen, "/ViewerPreferences": Dictionary(NonFullScreenPageMode=Name.UseOC)},
              {"/PageMode": Name.FullScreen}, {"/PageMode": String("UseOutlines")},
              {"/ViewerPreferences": Dictionary(HideToolbar=True, HideMenubar=False, DisplayDocTitle=1)},
              {"/PageLayout": Name.TwoPageRight, "/PageMode": Name.UseThumbs,
               "/ViewerPreferences": Dictionary(HideMenubar=True, DisplayDocTitle=True, CenterWindow=True)},
              {}]
    cases += [{"/ViewerPreferences": Dictionary({"/" + flag: True})} for flag in FLAGS]
    for number, case in enumerate(cases):
        pdf = pikepdf.new()
        pdf.add_blank_page(page_size=(100, 100))
        for key, value in case.items():
            pdf.Root[key] = value
        pdf.save("%s/settings-%02d.pdf" % (folder, number))


def main():
    command = sys.argv[1]
    if command == "read":
        for document, lines in zip(sys.argv[2::2], sys.argv[3::2]):
            read(document, lines)
    elif command == "built":
        built(sys.argv[2])
    elif command == "copied":
        copied(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif command == "settings":
        settings(sys.argv[2], sys.argv[3], sys.argv[4])
    elif command == "set":
        set_settings(sys.argv[2])
    elif command == "make":
        make(sys.argv[2])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

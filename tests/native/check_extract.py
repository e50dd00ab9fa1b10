#!/usr/bin/python3
"""The checks of c_api_extract's output (see check_extract.cmake).

  check_extract.py fixtures OUT            writes the pikepdf fixtures into OUT
  check_extract.py lists OUT               compares OUT/groups.txt and
                                           OUT/ocg.txt (c_api_extract dump)
                                           with the element lists expected,
                                           and OUT/image.tif (the image of
                                           clip_image.pdf) with its size
  check_extract.py oracle PROGRAM OUT JOBS FILE...
                                           dumps every page of each file, JOBS
                                           files at a time, in
                                           ungrouping mode 2 and compares its
                                           images with pdfimages -list and its
                                           visible paths' fills and strokes
                                           with mutool draw -F trace; writes
                                           OUT/report.txt, prints the counts
  check_extract.py copy SOURCE PAGE COPY   the share of pixels more than 16
                                           levels apart between the source
                                           page and both copied pages
                                           (pdftoppm, 72 dpi, gray) and the
                                           fonts and XObjects of each; fails
                                           above 0.5 % or when the two pages
                                           do not share the page's fonts
"""
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

from source_answers import answer

# ---- fixtures -------------------------------------------------------------------------

def fixtures(out):
    import pikepdf
    from pikepdf import Array, Dictionary, Name, Stream

    def page_file(content, resources, box=(0, 0, 200, 200), extra=None):
        pdf = pikepdf.new()
        page = Dictionary(Type=Name.Page, MediaBox=Array(list(box)),
                          Contents=Stream(pdf, content.encode("latin-1")),
                          Resources=Dictionary(resources(pdf)))
        if extra:
            extra(pdf, page)
        pdf.pages.append(pikepdf.Page(page))
        return pdf

    def form(pdf, content, **entries):
        stream = Stream(pdf, content.encode("latin-1"))
        stream.Type = Name.XObject
        stream.Subtype = Name.Form
        stream.BBox = Array([0, 0, 50, 50])
        for key, value in entries.items():
            stream[Name("/" + key)] = value
        return pdf.make_indirect(stream)

    def image(pdf):
        stream = Stream(pdf, bytes([0, 255, 255, 0]))
        stream.Type = Name.XObject
        stream.Subtype = Name.Image
        stream.Width = 2
        stream.Height = 2
        stream.ColorSpace = Name.DeviceGray
        stream.BitsPerComponent = 8
        return pdf.make_indirect(stream)

    # One clip, then one image; the second page offsets its crop box.
    pdf = page_file("q 0 0 50 50 re W n Q q 0 0 10 10 re W n 100 0 0 80 20 30 cm /Im Do Q",
                    lambda pdf: {"/XObject": Dictionary(Im=image(pdf))})
    pdf.pages.append(pdf.pages[0])
    pdf.pages[1].obj.CropBox = Array([10, 10, 190, 190])
    pdf.save(os.path.join(out, "clip_image.pdf"))

    # A stroked path 2 wide, a text, a filled path.
    pdf = page_file("2 w 10 10 m 30 40 l S BT /F1 12 Tf 10 60 Td (Hi) Tj ET 0 0 5 5 re f",
                    lambda pdf: {"/Font": Dictionary(F1=Dictionary(Type=Name.Font, Subtype=Name.Type1,
                                                                    BaseFont=Name.Helvetica))})
    pdf.save(os.path.join(out, "elements.pdf"))

    # A plain form (nested, with a clip inside), then a transparency group
    # painted opaque, with alpha 0.5, isolated, with a soft mask and with
    # Multiply.
    def group_resources(pdf):
        inner = form(pdf, "0 0 5 5 re S")
        plain = form(pdf, "0 0 10 10 re f /Inner Do 0 0 3 3 re W n 1 1 1 1 re f",
                     Matrix=Array([1, 0, 0, 1, 100, 100]), Resources=Dictionary(XObject=Dictionary(Inner=inner)))
        leaf = form(pdf, "0 0 7 7 re f", Group=Dictionary(S=Name.Transparency))
        isolated = form(pdf, "0 0 8 8 re f",
                        Group=Dictionary(S=Name.Transparency, I=True, CS=Name.DeviceRGB))
        mask = form(pdf, "1 g 0 0 50 50 re f", Group=Dictionary(S=Name.Transparency, CS=Name.DeviceGray))
        return {
            "/XObject": Dictionary(Plain=plain, Leaf=leaf, Iso=isolated),
            "/ExtGState": Dictionary(Half=Dictionary(ca=0.5, CA=0.5),
                                     Masked=Dictionary(SMask=Dictionary(S=Name.Luminosity, G=mask)),
                                     Mult=Dictionary(BM=Name.Multiply)),
        }
    pdf = page_file("/Plain Do /Leaf Do q /Half gs /Leaf Do Q /Iso Do q /Masked gs /Leaf Do Q q /Mult gs /Leaf Do Q",
                    group_resources)
    pdf.save(os.path.join(out, "groups.pdf"))
    # The same claiming PDF/A-2a, whose elements only a PDF/A-2a document
    # takes in.
    with pdf.open_metadata(set_pikepdf_as_editor=False) as meta:
        meta["pdfaid:part"] = "2"
        meta["pdfaid:conformance"] = "A"
    pdf.save(os.path.join(out, "groups-pdfa2a.pdf"), min_version="1.7")

    # Optional content: G0 and G1 on, G2 off, in the order G0 G1 G2.
    def ocg_document(pdf, page):
        groups = [pdf.make_indirect(Dictionary(Type=Name.OCG, Name=pikepdf.String("G%d" % i)))
                  for i in range(3)]
        pdf.Root.OCProperties = Dictionary(
            OCGs=Array(groups),
            D=Dictionary(Order=Array(groups), OFF=Array([groups[2]])))

        def md(ocgs, policy=None, **extra):
            entry = Dictionary(Type=Name.OCMD, OCGs=ocgs, **extra)
            if policy:
                entry.P = Name("/" + policy)
            return entry
        page.Resources.Properties = Dictionary(
            oc0=groups[0], oc1=groups[1], oc2=groups[2],
            alloff=md(Array([groups[0], groups[2]]), "AllOff"),
            allon=md(Array([groups[0], groups[1]]), "AllOn"),
            anyoff=md(Array([groups[1], groups[2]]), "AnyOff"),
            anyon=md(Array([groups[1], groups[2]])),
            single=md(groups[1], "AllOn"),
            ve=md(Array([groups[0], groups[1]]), "AllOn", VE=Array([Name.Not, groups[0]])))
    blocks = ["oc0", "oc2", "alloff", "allon", "anyoff", "anyon", "single", "ve"]
    content = "0 0 1 1 re f " + " ".join("/OC /%s BDC 0 0 1 1 re f EMC" % name for name in blocks)
    content += " /OC /oc0 BDC /OC /oc2 BDC 0 0 1 1 re f EMC EMC"
    content += " /OC /oc1 BDC /OC /anyoff BDC 0 0 1 1 re f EMC EMC"
    pdf = page_file(content, lambda pdf: {}, extra=ocg_document)
    pdf.save(os.path.join(out, "ocg.pdf"))


# ---- element lists --------------------------------------------------------------------

# Per mode: kind, fill-stroke details and translation (e f) of each element.
EXPECTED_GROUPS = {
    "0": ["group - 100 100"] + ["group - 0 0"] * 5,
    "1": ["path 1 0 100 100", "path 0 1 100 100", "path 1 0 100 100", "path 1 0 0 0",
          "group - 0 0", "group - 0 0", "group - 0 0", "group - 0 0"],
    "2": ["path 1 0 100 100", "path 0 1 100 100", "path 1 0 100 100"] + ["path 1 0 0 0"] * 5,
}

# Visibility and expression of each element, in content order.
EXPECTED_OCG = [
    (1, ""), (1, "0"), (0, "2"), (0, "!0 && !2"), (1, "0 && 1"), (1, "!1 || !2"), (1, "1 || 2"),
    (1, "1"), (1, "0 && 1"), (0, "(0) && (2)"), (1, "(1) && (!1 || !2)"),
]


def parse(line):
    """(page, mode, kind, visible, transform, details, expression)"""
    head, _, expression = line.rstrip("\n").partition(" |")
    fields = head.split(" ")
    return (int(fields[0]), fields[1], fields[2], int(fields[3]),
            [float(v) for v in fields[4].split(",")], fields[5:], expression)


def lists(out):
    failures = 0
    with open(os.path.join(out, "groups.txt")) as dump:
        rows = [parse(line) for line in dump if line.strip()]
    for mode, expected in EXPECTED_GROUPS.items():
        got = ["%s %s %g %g" % (kind, " ".join(details), t[4], t[5])
               for _, m, kind, _, t, details, _ in rows if m == mode]
        if got != expected:
            print("groups mode %s: %s, expected %s" % (mode, got, expected))
            failures += 1
    with open(os.path.join(out, "ocg.txt")) as dump:
        got = [(visible, expression) for _, mode, _, visible, _, _, expression in map(parse, dump) if mode == "0"]
    if got != EXPECTED_OCG:
        print("ocg: %s, expected %s" % (got, EXPECTED_OCG))
        failures += 1
    from PIL import Image
    size = Image.open(os.path.join(out, "image.tif")).size
    if size != (2, 2):
        print("image.tif: %s, expected (2, 2)" % (size,))
        failures += 1
    print("lists: %d failures" % failures)
    return failures


# ---- oracles --------------------------------------------------------------------------

# Colour-space types of the interface as pdfimages names them.
COLOURS = {1: "gray", 2: "rgb", 3: "cmyk", 4: "gray", 5: "rgb", 6: "lab", 7: "icc", 8: "index", 9: "sep",
           10: "devn"}


def run(command):
    return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=600).stdout


def images_of_dump(rows):
    pages = collections.defaultdict(list)
    for page, _, kind, visible, _, details, _ in rows:
        if kind == "image":
            w, h, bits, space = (int(v) for v in details)
            pages[page].append("%d %d %d %s" % (w, h, bits, COLOURS.get(space, "-")))
        elif kind == "mask":
            pages[page].append("%s %s 1 -" % tuple(details))
    return pages


def images_of_pdfimages(path):
    """Per page: "width height bits colour" of every image and stencil mask
    drawn (columns page num type width height color comp bpc ...)."""
    pages = collections.defaultdict(list)
    # schema_walk asks the same of the same files.
    for line in answer(["pdfimages", "-list", path], path, timeout=600).decode(errors="replace").splitlines()[2:]:
        f = line.split()
        if len(f) < 8 or f[2] not in ("image", "stencil"):
            continue
        colour = "-" if f[2] == "stencil" else f[5]
        pages[int(f[0])].append("%s %s %s %s" % (f[3], f[4], f[7], colour))
    return pages


def paths_of_dump(rows):
    """Per page: visible fills and strokes."""
    pages = collections.defaultdict(lambda: [0, 0])
    for page, _, kind, visible, _, details, _ in rows:
        if kind == "path" and visible:
            pages[page][0] += int(details[0])
            pages[page][1] += int(details[1])
    return pages


# The tags of mutool's trace that the counts below read, the rest of their
# line after them: the glyphs and path segments, most of a manual's lines,
# are left out by the expression rather than one by one.
TRACE_TAG = re.compile(r"^[^\S\n]*<(/?)(?!(?:g|moveto|lineto|curveto|closepath|span)(?![a-z_]))([a-z_]+)(.*)$",
                       re.M)


def paths_of_trace(path):
    """Fill and stroke counts per page, without soft masks, tile cells and
    the glyph procedures of Type 3 fonts (the paths right before an
    ignore_text)."""
    pages = collections.defaultdict(lambda: [0, 0])
    page = 0
    hidden = 0
    recent = []
    for closing, tag, rest in TRACE_TAG.findall(run(["mutool", "draw", "-F", "trace", "-o", "-", path])):
        if closing:
            if tag in ("mask", "clip_mask", "tile"):
                hidden -= 1
            continue
        if tag == "page":
            page += 1
            hidden = 0
        elif tag in ("mask", "clip_mask", "tile"):
            hidden += 0 if rest.rstrip().endswith("/>") else 1
        elif tag in ("fill_path", "stroke_path") and hidden == 0:
            side = 0 if tag == "fill_path" else 1
            pages[page][side] += 1
            recent.append(side)
            continue
        elif tag == "ignore_text":
            for side in recent:
                pages[page][side] -= 1
        recent = []
    return pages


def drawn_content(path, folder):
    """A copy of the file whose pages have no annotations but links, which
    both peers draw beyond the page content (mutool makes appearances for
    those without), or the file itself; and the pages whose resources name
    patterns or Type 3 fonts, which mutool draws cell by cell and glyph by
    glyph."""
    import pikepdf
    drawn, special = path, {}
    try:
        with pikepdf.open(path) as pdf:
            changed = False
            for number, page in enumerate(pdf.pages, 1):
                resources = page.obj.get("/Resources", {})
                fonts = resources.get("/Font", {})
                if any(font.get("/Subtype") == "/Type3" for _, font in fonts.items()):
                    special[number] = "Type 3 glyph procedures"
                elif "/Pattern" in resources:
                    special[number] = "pattern cells"
                annotations = page.obj.get("/Annots")
                if annotations is not None and any(a.get("/Subtype") != "/Link" for a in annotations):
                    del page.obj["/Annots"]
                    changed = True
            if changed:
                drawn = os.path.join(folder, os.path.basename(path))
                pdf.save(drawn)
    except Exception:
        pass
    return drawn, special


def check_file(program, path):
    dump = run([program, "dump", path, "2"])
    rows = [parse(line) for line in dump.splitlines() if re.match(r"^\d+ \d+ [a-z]+ \d ", line)]
    unread = [line for line in dump.splitlines() if " unread " in line or line.startswith("unopened")]
    pages = re.search(r"Pages:\s+(\d+)", run(["pdfinfo", path]))
    count = int(pages.group(1)) if pages else 0
    with tempfile.TemporaryDirectory() as folder:
        drawn, special = drawn_content(path, folder)
        their_images, their_paths = images_of_pdfimages(drawn), paths_of_trace(drawn)
        repaired = "error" in subprocess.run(["mutool", "info", drawn], capture_output=True, text=True,
                                             errors="replace").stderr
    ours_images = images_of_dump(rows)
    ours_paths = paths_of_dump(rows)
    image_pages = [p for p in range(1, count + 1) if sorted(ours_images[p]) != sorted(their_images[p])]
    path_pages = [p for p in range(1, count + 1) if ours_paths[p] != their_paths[p]]
    reasons = collections.Counter()
    details = ["%s page %d images %s vs %s" % (path, p, sorted(ours_images[p]), sorted(their_images[p]))
               for p in image_pages]
    for p in path_pages:
        reason = special.get(p, "repaired file" if repaired else "no named reason")
        reasons[reason] += 1
        details.append("%s page %d paths fill/stroke %s vs %s (%s)" % (path, p, ours_paths[p], their_paths[p],
                                                                      reason))
    details += ["%s %s" % (path, line) for line in unread]
    return count, len(image_pages), reasons, details


def oracle(program, out, jobs, files):
    pages = images = 0
    reasons = collections.Counter()
    report = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for count, differing, why, details in pool.map(lambda f: check_file(program, f), files):
            pages += count
            images += differing
            reasons.update(why)
            report.extend(details)
    with open(os.path.join(out, "report.txt"), "w") as file:
        file.write("\n".join(report) + "\n")
    print("pages %d images-differ %d paths-differ %d unnamed %d (%s)" %
          (pages, images, sum(reasons.values()), reasons["no named reason"],
           ", ".join("%s %d" % item for item in sorted(reasons.items()))))


# ---- copy -----------------------------------------------------------------------------

def render(path, page, folder, name):
    base = os.path.join(folder, name)
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", str(page), "-l", str(page), "-singlefile", path, base],
                   check=True, capture_output=True)
    from PIL import Image
    return Image.open(base + ".pgm").convert("L")


def copy(source, page, target):
    import pikepdf
    from PIL import ImageChops
    with tempfile.TemporaryDirectory() as folder:
        original = render(source, page, folder, "source")
        shares = []
        for number in (1, 2):
            copied = render(target, number, folder, "copy%d" % number)
            if copied.size != original.size:
                shares.append(1.0)
                continue
            differing = sum(1 for level in ImageChops.difference(original, copied).getdata() if level > 16)
            shares.append(differing / (original.size[0] * original.size[1]))

    def resources(page_object, kinds=("/Font", "/XObject")):
        found = collections.Counter()
        resources = page_object.get("/Resources", {})
        for kind in kinds:
            for _, value in resources.get(kind, {}).items():
                found[kind] += 1
        return found
    with pikepdf.open(source) as pdf, pikepdf.open(target) as out:
        theirs = resources(pdf.pages[page - 1].obj)
        first, second = (resources(p.obj) for p in out.pages)
        distinct = collections.Counter()
        for kind in ("/Font", "/XObject"):
            objects = set()
            for p in out.pages:
                for _, value in p.obj.get("/Resources", {}).get(kind, {}).items():
                    objects.add(value.objgen)
            distinct[kind] = len(objects)
    print("shares %.4f %.4f resources source %s copy %s %s distinct %s" %
          (shares[0], shares[1], dict(theirs), dict(first), dict(second), dict(distinct)))
    return max(shares) <= 0.005 and distinct["/Font"] == theirs["/Font"]


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "fixtures":
        fixtures(sys.argv[2])
    elif command == "lists":
        sys.exit(1 if lists(sys.argv[2]) else 0)
    elif command == "oracle":
        oracle(sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:])
    elif command == "copy":
        sys.exit(0 if copy(sys.argv[2], int(sys.argv[3]), sys.argv[4]) else 1)

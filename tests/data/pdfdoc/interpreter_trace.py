#!/usr/bin/python3
"""Compares what the adapter's content interpreter reported for the pages of
a PDF file with what mupdf's tracing device (mutool trace, mupdf-tools) and
pikepdf's content parser (python3-pikepdf) read on a copy without Annots.

    interpreter_trace.py file.pdf ours.txt

ours.txt holds, per page, "page N" and then one line per receiver call:
"ops name name ..." (the operators the interpreter went through), "path F S
C vertices x0 y0 x1 y1" (the flags of a painted path, 2 for a pattern, and
its box in the page's default user space), "text F S C glyphs x y V T3" (a
shown string or TJ array: its codes, the origin of its first glyph, whether
it is written vertically and in a Type 3 font), "softmask" (a graphics state
set one), "image" (an image or stencil mask), "shade" (sh), "form" (a form
or group, whose own calls follow) and "end ok|fatal".

Prints one line per page: "compared", "skipped <why>" or "differs <what>",
then "summary" with the counts. Pages that paint XObjects, shadings or
inline images are compared by their counts of images, shadings, clips
(mupdf clips each form to its box), fills, strokes and glyphs; the others
path by path and glyph by glyph. Rotated pages are skipped, and so are
pages where mupdf draws more than the content says: patterns (tiled), soft
masks and the glyph procedures of Type 3 fonts (as paths). Positions agree within 0.01 pt, plus
for glyphs half a unit of the font's widths per glyph since the line began:
mupdf keeps widths as whole units. Vertical text is compared by its codes:
mupdf puts a vertical glyph at its origin less the position vector.
Where a peer reads otherwise, KNOWN says why."""

import re
import subprocess
import sys
import tempfile

import pikepdf

TOLERANCE = 0.01
PAINTED = {"Do", "sh", "BI"}
KNOWN = {
    "gb18030.pdf": "mupdf's GBK2K-H maps none of the four-byte codes of Extension A, which it drops",
    "order.pdf": "mupdf hides membership dictionaries that poppler shows (order.shown, read by pdftoppm)",
}
ATTRIBUTE = re.compile(r'(\w+)="([^"]*)"')


def matrix(text):
    return [float(v) for v in text.split()]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def read_trace(path):
    """Per page: the path paints (kind, box) and the shown glyphs (kind,
    x, y), in device space of the page."""
    out = subprocess.run(["mutool", "trace", path], capture_output=True, text=True, errors="replace")
    pages, page, element, points, transform = {}, None, None, [], None
    for line in out.stdout.split("\n"):
        line = line.strip()
        tag = re.match(r"</?(\w+)", line)
        if not tag:
            continue
        name = tag.group(1)
        attributes = dict(ATTRIBUTE.findall(line))
        if line.startswith("<page "):
            page = {"paths": [], "glyphs": [], "texts": [], "images": 0, "shades": 0}
            pages[int(attributes["number"])] = page
        elif name in ("fill_image", "fill_image_mask") and not line.startswith("</"):
            page["images"] += 1
        elif name == "fill_shade":
            page["shades"] += 1
        elif name in ("fill_path", "stroke_path", "clip_path") and not line.startswith("</"):
            element, points, transform = name, [], matrix(attributes["transform"])
        elif name in ("moveto", "lineto") and element:
            points.append(apply(transform, float(attributes["x"]), float(attributes["y"])))
        elif name == "curveto" and element:
            for i in (1, 2, 3):
                points.append(apply(transform, float(attributes["x%d" % i]), float(attributes["y%d" % i])))
        elif line.startswith("</") and name == element:
            page["paths"].append((element[0].upper(), box(points)))
            element = None
        elif name in ("fill_text", "stroke_text", "ignore_text", "clip_text") and not line.startswith("</"):
            text = {"kind": name, "transform": matrix(attributes["transform"]), "glyphs": [], "size": 0}
            page["texts"].append(text)
        elif name == "span" and not line.startswith("</") and page["texts"]:
            text = page["texts"][-1]
            text["size"] = scale(matrix(attributes["trm"])) * scale(text["transform"])
        elif name == "g" and "glyph" in attributes and page["texts"]:
            text = page["texts"][-1]
            x, y = apply(text["transform"], float(attributes["x"]), float(attributes["y"]))
            text["glyphs"].append((x, y, text["size"]))
    for page in pages.values():
        previous = None
        for text in page["texts"]:
            # Text both filled and stroked comes twice; clipping text is
            # gathered apart.
            repeated = previous is not None and text["kind"] == "stroke_text" and text["glyphs"] == previous
            if text["kind"] != "clip_text" and not repeated:
                page["glyphs"].extend(text["glyphs"])
            previous = text["glyphs"] if text["kind"] == "fill_text" else None
    return pages, out.stderr


def scale(m):
    return abs(m[0] * m[3] - m[1] * m[2]) ** 0.5


def box(points):
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def read_ours(path):
    pages, page = {}, None
    with open(path) as lines:
        for line in lines:
            words = line.split()
            if not words:
                continue
            if words[0] == "page":
                page = {"ops": [], "paths": [], "texts": [], "end": None, "image": 0, "shade": 0, "form": 0}
                pages[int(words[1])] = page
            elif words[0] in ("image", "shade", "form"):
                page[words[0]] += 1
            elif words[0] == "ops":
                page["ops"] = words[1:]
            elif words[0] == "path":
                flags = [w != "0" for w in words[1:4]]
                page["patterns"] = page.get("patterns", False) or "2" in words[1:3]
                page["paths"].append((flags, int(words[4]), tuple(float(v) for v in words[5:9])))
            elif words[0] == "text":
                flags = [w != "0" for w in words[1:4]]
                page["texts"].append((flags, int(words[4]), float(words[5]), float(words[6]), words[7] == "1"))
                page["type3"] = page.get("type3", False) or words[8] == "1"
                page["patterns"] = page.get("patterns", False) or "2" in words[1:3]
            elif words[0] == "softmask":
                page["softmask"] = True
            elif words[0] == "end":
                page["end"] = words[1]
    return pages


def near(a, b, tolerance=TOLERANCE):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def compare_paths(ours, theirs, device):
    """Each painted path of ours against mutool's elements, in order: a
    fill, a stroke and a clip per path, in any order among themselves."""
    at = 0
    for flags, vertices, user in ours:
        wanted = {k for k, f in zip("FSC", flags) if f}
        if vertices == 0 or not wanted:
            continue
        x0, y0 = device(user[0], user[1])
        x1, y1 = device(user[2], user[3])
        mine = (min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1))
        while wanted:
            if at >= len(theirs):
                return "path %s missing at %s" % ("".join(sorted(wanted)), mine)
            kind, bounds = theirs[at]
            if kind not in wanted or bounds is None or not near(bounds, mine):
                return "path %s %s where mutool has %s %s" % ("".join(sorted(wanted)), mine, kind, bounds)
            wanted.discard(kind)
            at += 1
    if at != len(theirs):
        return "mutool has %d more paths" % (len(theirs) - at)
    return None


def compare_texts(ours, glyphs, device):
    """The first glyph of each of our strings against mutool's glyph of the
    same index; answers the problem, how many matched within 0.01 and how
    many were compared."""
    at, exact, strings, line = 0, 0, 0, 0
    for flags, count, x, y, vertical in ours:
        if flags == [False, False, True]:
            continue
        if count > 0 and not vertical:
            if at >= len(glyphs):
                return "glyph %d missing" % at, exact, strings
            mine = device(x, y)
            gx, gy, size = glyphs[at]
            if at > 0 and (abs(gy - glyphs[at - 1][1]) > TOLERANCE or gx < glyphs[at - 1][0] - TOLERANCE):
                line = at
            allowance = TOLERANCE + 0.0005 * size * (at - line)
            if not near(mine, (gx, gy), allowance):
                return "glyph %d at %s where mutool has %s" % (at, mine, (gx, gy)), exact, strings
            exact += near(mine, (gx, gy))
            strings += 1
        at += count
    if at != len(glyphs):
        return "%d glyphs where mutool has %d" % (at, len(glyphs)), exact, strings
    return None, exact, strings


def compare_counts(mine, trace):
    """The paints of a page whose forms are read where they are painted."""
    ours = {
        "images": mine["image"],
        "shadings": mine["shade"],
        "clips": sum(1 for flags, n, _ in mine["paths"] if flags[2] and n > 0) + mine["form"],
        "fills": sum(1 for flags, n, _ in mine["paths"] if flags[0] and n > 0),
        "strokes": sum(1 for flags, n, _ in mine["paths"] if flags[1] and n > 0),
        "glyphs": sum(count for flags, count, *_ in mine["texts"] if flags != [False, False, True]),
    }
    theirs = {
        "images": trace["images"],
        "shadings": trace["shades"],
        "clips": sum(1 for k, _ in trace["paths"] if k == "C"),
        "fills": sum(1 for k, _ in trace["paths"] if k == "F"),
        "strokes": sum(1 for k, _ in trace["paths"] if k == "S"),
        "glyphs": len(trace["glyphs"]),
    }
    for what in ours:
        if ours[what] != theirs[what]:
            return "%d %s where mutool has %d" % (ours[what], what, theirs[what])
    return None


def main():
    source, ours_path = sys.argv[1], sys.argv[2]
    ours = read_ours(ours_path)
    counts = {"compared": 0, "skipped": 0, "differs": 0, "fatal": 0, "paints": 0, "clips": 0, "glyphs": 0,
              "exact": 0, "strings": 0, "images": 0, "shadings": 0, "counted": 0}
    try:
        pdf = pikepdf.open(source)
    except (pikepdf.PdfError, pikepdf.PasswordError) as error:
        print("file skipped %s" % error)
        print("summary " + " ".join("%s=%d" % item for item in counts.items()))
        return
    with pdf, tempfile.NamedTemporaryFile(suffix=".pdf") as copy:
        for page in pdf.pages:
            if "/Annots" in page.obj:
                del page.obj["/Annots"]
        pdf.save(copy.name)
        traces, _ = read_trace(copy.name)
        for number, page in enumerate(pdf.pages, 1):
            mine = ours.get(number)
            ops = [str(op).replace("INLINE IMAGE", "BI") for _, op in pikepdf.parse_content_stream(page)]
            why = None
            if mine is None:
                why = "not read"
            elif int(page.obj.get("/Rotate", 0)) % 360 != 0 or "/UserUnit" in page.obj:
                why = "rotated or scaled"
            elif number not in traces:
                why = "not traced"
            elif mine.get("patterns") or mine.get("softmask") or mine.get("type3"):
                why = "patterns, soft masks or Type 3 glyphs"
            elif source.split("/")[-1] in KNOWN:
                why = KNOWN[source.split("/")[-1]]
            if why is not None:
                counts["skipped"] += 1
                print("page %d skipped %s" % (number, why))
                continue
            if mine["end"] != "ok":
                counts["fatal"] += 1
                print("page %d fatal" % number)
                continue
            media = [float(v) for v in page.obj.get("/MediaBox", page.mediabox or [0, 0, 612, 792])]
            crop = [float(v) for v in page.obj.get("/CropBox", media)]
            x0 = max(min(media[0], media[2]), min(crop[0], crop[2]))
            y1 = min(max(media[1], media[3]), max(crop[1], crop[3]))
            device = lambda x, y: (x - x0, y1 - y)
            trace = traces[number]
            problem = None
            if mine["ops"][: len(ops)] != ops or set(mine["ops"][len(ops):]) - {"ET", "Q"}:
                problem = "operators differ from pikepdf's"
            counted = bool(PAINTED & set(ops))
            if counted:
                problem = problem or compare_counts(mine, trace)
            else:
                problem = problem or compare_paths(mine["paths"], trace["paths"], device)
            exact = strings = 0
            if not problem and not counted:
                problem, exact, strings = compare_texts(mine["texts"], trace["glyphs"], device)
            if problem:
                counts["differs"] += 1
                print("page %d differs %s" % (number, problem))
                continue
            counts["compared"] += 1
            counts["paints"] += sum(1 for k, _ in trace["paths"] if k != "C")
            counts["clips"] += sum(1 for k, _ in trace["paths"] if k == "C")
            counts["glyphs"] += len(trace["glyphs"])
            counts["exact"] += exact
            counts["strings"] += strings
            counts["images"] += trace["images"]
            counts["shadings"] += trace["shades"]
            counts["counted"] += counted
            print("page %d compared" % number)
        print("summary " + " ".join("%s=%d" % item for item in counts.items()))


if __name__ == "__main__":
    main()

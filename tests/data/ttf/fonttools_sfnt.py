#!/usr/bin/python3
"""Compares fonts written by the font tests with their sources.

Arguments come in fours: source file, font index in it (0 for a single font),
the font written back unchanged, the font written with its tables rebuilt.
For each it prints "== source index", then:
  "ots S U R"        ots-sanitize's verdict (1 accepted, 0 refused, - not
                     installed) on the source, the unchanged and the rebuilt
                     font (opentype-sanitizer);
  "differs TAG"      a table of the rebuilt font whose ttx dump differs from the
                     source's (head's checkSumAdjustment aside); glyf compares
                     each glyph as ttx shows it;
  "outline GID"      a glyph whose unscaled FreeType outline differs
                     (python3-freetype), at most the first ten;
  "outlines N"       the number of glyphs compared;
  "best CODE GLYPH"  fontTools' getBestCmap() as glyph indices, each code.
Needs python3-fonttools; one process serves every font (with four workers)."""
import io
import multiprocessing
import shutil
import subprocess
import sys

from fontTools.misc.xmlWriter import XMLWriter
from fontTools.ttLib import TTFont

try:
    import freetype
except ImportError:
    freetype = None

REBUILT = ["head", "hhea", "maxp", "OS/2", "hmtx", "name", "vhea", "vmtx", "post"]


def xml(font, obj):
    out = io.BytesIO()
    writer = XMLWriter(out, newlinestr="\n")
    obj.toXML(writer, font)
    writer.close()
    return out.getvalue().decode("utf-8")


def table_dump(font, tag):
    """ttx's dump of a table; head without checkSumAdjustment."""
    text = xml(font, font[tag])
    if tag == "head":
        text = "\n".join(line for line in text.split("\n") if "checkSumAdjustment" not in line)
    return text


def cmap_dumps(font):
    """What ttx shows of each subtable (its comments aside), in order."""
    return [(table.platformID, table.platEncID, table.format, table.language, table.cmap,
             getattr(table, "uvsDict", None)) for table in font["cmap"].tables]


def stripped(glyph):
    """The glyph's bytes without padding, or None once parsed."""
    data = getattr(glyph, "data", None)
    return None if data is None else data.rstrip(b"\0")


def glyph_view(glyf, name):
    glyph = glyf[name]
    glyph.expand(glyf)
    view = {"contours": getattr(glyph, "numberOfContours", 0)}
    if view["contours"] == 0:
        return view
    view["box"] = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
    if glyph.isComposite():
        view["components"] = [(c.glyphName, c.flags, getattr(c, "x", None), getattr(c, "y", None),
                               getattr(c, "firstPt", None), getattr(c, "secondPt", None),
                               getattr(c, "transform", None)) for c in glyph.components]
    else:
        view["coordinates"] = list(glyph.coordinates)
        view["ends"] = list(glyph.endPtsOfContours)
        view["flags"] = [flag & 0x41 for flag in glyph.flags]
    program = getattr(glyph, "program", None)
    view["program"] = program.getBytecode() if program is not None else b""
    return view


def glyf_differs(source, rebuilt):
    sglyf, rglyf = source["glyf"], rebuilt["glyf"]
    for name in source.getGlyphOrder():
        source_bytes = stripped(sglyf.glyphs[name])
        if source_bytes is not None and source_bytes == stripped(rglyf.glyphs[name]):
            continue
        if glyph_view(sglyf, name) != glyph_view(rglyf, name):
            return True
    return False


def ots(path, index):
    if shutil.which("ots-sanitize") is None:
        return "-"
    args = ["ots-sanitize", path] + (["/dev/null", str(index)] if index else [])
    result = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return "1" if result.returncode == 0 else "0"


def outline(face, gid):
    face.load_glyph(gid, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
    shape = face.glyph.outline
    return shape.points, shape.tags, shape.contours


def outlines(path, index, rebuilt, count, out):
    source_face = freetype.Face(path, index)
    rebuilt_face = freetype.Face(rebuilt)
    differing = 0
    for gid in range(count):
        if outline(source_face, gid) != outline(rebuilt_face, gid):
            differing += 1
            if differing <= 10:
                out.append(f"outline {gid}")
    out.append(f"outlines {count}")


def compare(path, index, unchanged, rebuilt_path):
    out = [f"== {path} {index}", f"ots {ots(path, index)} {ots(unchanged, 0)} {ots(rebuilt_path, 0)}"]
    source = TTFont(path, fontNumber=index, lazy=True)
    rebuilt = TTFont(rebuilt_path, lazy=True)
    for tag in REBUILT:
        if tag in source and (tag not in rebuilt or table_dump(source, tag) != table_dump(rebuilt, tag)):
            out.append(f"differs {tag}")
    if "cmap" in source and cmap_dumps(source) != cmap_dumps(rebuilt):
        out.append("differs cmap")
    if "glyf" in source and glyf_differs(source, rebuilt):
        out.append("differs glyf")
    if freetype is not None:
        outlines(path, index, rebuilt_path, source["maxp"].numGlyphs, out)
    for code, name in sorted(source.getBestCmap().items()):
        out.append(f"best {code} {source.getGlyphID(name)}")
    return out


def compare_lines(case):
    return "\n".join(compare(case[0], int(case[1]), case[2], case[3]))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    cases = [arguments[i:i + 4] for i in range(0, len(arguments) - 3, 4)]
    # Fonts are compared four at a time, printed in the order given.
    with multiprocessing.Pool(4) as pool:
        for lines in pool.imap(compare_lines, cases):
            print(lines)
            sys.stdout.flush()

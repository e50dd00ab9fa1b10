#!/usr/bin/python3
"""Checks the fonts the conversion tests made from the URW fonts
(fonts-urw-base35) against their sources and against what Debian's tools
make of the same sources: fontTools (python3-fonttools) draws every outline,
ots-sanitize (opentype-sanitizer) checks the OpenType fonts, tx (afdko-bin)
makes the reference CFF of a Type 1 font, cfftot1 (lcdf-typetools) the
reference Type 1 font of an OpenType font, and t1lint (t1utils) checks Type 1
fonts.

  conversions.py FOLDER NAME ...
      For each NAME, FOLDER holds what the tests wrote:
        NAME.cff      the CFF font converted from the Type 1 font NAME.t1;
        NAME.pfb      the Type 1 font converted from the CFF of NAME.otf;
        NAME-cid.cff  that CFF made CID-keyed.
      The two CFF fonts are wrapped into OpenType fonts (NAME.otf and
      NAME-cid.otf in FOLDER) for ots-sanitize. Prints per font:
        "T NAME <ots> <glyphs> <differing from the source> <differing from
         tx> <largest deviation>"
        "P NAME <new t1lint messages> <glyphs> <differing from the source>
         <differing from cfftot1> <widths differing from hmtx> <largest
         deviation>"
        "C NAME <ots> <ROS, CIDCount and FDSelect right: 1> <glyphs still
         accented> <glyphs> <differing from the source> <largest deviation>"
      and "D <what>" for the first differing glyphs of each check.
  conversions.py --sanitize CFF ...
      Wraps each CFF font into an OpenType font (CFF.otf) and prints "S CFF
      <ots>", the exit code of ots-sanitize on it.

Outlines are compared with accented characters drawn as their components,
a contour's closing line back to its start left out (Type 1 and Type 2
close contours alike) and contours without segments dropped; two points
differ when a coordinate differs by more than TOLERANCE, the error that
the 16.16 fixed-point numbers of a Type 2 charstring add up to over a
glyph's path.
"""
import io
import os
import subprocess
import sys
import tempfile

from fontTools import cffLib
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.basePen import NullPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable

URW_TYPE1 = "/usr/share/fonts/type1/urw-base35"
URW_OPENTYPE = "/usr/share/fonts/opentype/urw-base35"
TX = "/usr/libexec/afdko/tx"
TOLERANCE = 0.01
SHOWN = 3


def contours(glyph_set, name):
    """The glyph's contours, each a list of (operation, points), and its
    width."""
    pen = DecomposingRecordingPen(glyph_set)
    glyph = glyph_set[name]
    glyph.draw(pen)
    result, current = [], []
    for operation, points in pen.value + [("endPath", ())]:
        if operation == "moveTo":
            if current:
                result.append(current)
            current = [("M", points)]
        elif operation in ("lineTo", "curveTo"):
            current.append(("L" if operation == "lineTo" else "C", points))
        elif operation in ("closePath", "endPath"):
            if len(current) > 1:
                last = current[-1]
                if last[0] == "L" and close(last[1][-1], current[0][1][0]) == 0:
                    current.pop()
                result.append(current)
            current = []
    return result, getattr(glyph, "width", None)


def close(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]))


def deviation(a, b):
    """The largest coordinate difference of two outlines; None when their
    segments differ in kind or number."""
    if len(a) != len(b):
        return None
    worst = 0.0
    for contour_a, contour_b in zip(a, b):
        if len(contour_a) != len(contour_b):
            return None
        for (kind_a, points_a), (kind_b, points_b) in zip(contour_a, contour_b):
            if kind_a != kind_b or len(points_a) != len(points_b):
                return None
            for p, q in zip(points_a, points_b):
                worst = max(worst, close(p, q))
    return worst


class Comparison:
    """Counts the glyphs whose outlines (and widths, when both are given)
    differ, and keeps the largest deviation of those that agree."""

    def __init__(self, what):
        self.what, self.differing, self.worst, self.notes = what, 0, 0.0, []

    def add(self, name, a, b):
        (outline_a, width_a), (outline_b, width_b) = a, b
        worst = deviation(outline_a, outline_b)
        if worst is not None and width_a is not None and width_b is not None:
            worst = max(worst, abs(width_a - width_b))
        if worst is None or worst > TOLERANCE:
            self.differing += 1
            if len(self.notes) < SHOWN:
                self.notes.append("%s %s %s" % (self.what, name, "shape" if worst is None else worst))
        else:
            self.worst = max(self.worst, worst)


class CFFGlyphs:
    """A glyph set over the CharStrings of a CFF font."""

    def __init__(self, top):
        self.top = top

    def __getitem__(self, name):
        return self.top.CharStrings[name]

    def keys(self):
        return self.top.charset


def read_type1(path):
    """The glyph set of a Type 1 font; a font without subroutines may leave
    Subrs out, which T1Font.parse requires."""
    from fontTools.misc import eexec, psCharStrings, psLib
    font = T1Font(path)
    font.font = psLib.suckfont(font.data, font.encoding)
    private = font.font["Private"]
    lenIV = private.get("lenIV", 4)
    subrs = private.setdefault("Subrs", [])
    charstrings = font.font["CharStrings"]
    for name, charstring in charstrings.items():
        charstrings[name] = psCharStrings.T1CharString(eexec.decrypt(charstring, 4330)[0][lenIV:], subrs=subrs)
    for i, subr in enumerate(subrs):
        subrs[i] = psCharStrings.T1CharString(eexec.decrypt(subr, 4330)[0][lenIV:], subrs=subrs)
    del font.data
    return font.getGlyphSet()


def read_cff(path):
    font_set = cffLib.CFFFontSet()
    with open(path, "rb") as data:
        font_set.decompile(io.BytesIO(data.read()), None)
    return font_set


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


def wrap_name_keyed(cff_path, otf_path):
    """An OpenType font around the CFF data as they are, its glyph order,
    widths and cmap taken from them."""
    top = read_cff(cff_path).topDictIndex[0]
    order = list(top.charset)
    widths = {}
    for name in order:
        charstring = top.CharStrings[name]
        charstring.draw(NullPen())
        widths[name] = (int(round(charstring.width)), 0)
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(order)
    encoding = getattr(top, "Encoding", None)
    encoding = encoding if isinstance(encoding, list) else []
    builder.setupCharacterMap({code: name for code, name in enumerate(encoding) if name in widths and
                               name != ".notdef" and 32 <= code < 127})
    builder.setupHorizontalMetrics(widths)
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Converted", "styleName": "Regular"})
    builder.setupOS2(xAvgCharWidth=500)
    builder.setupPost()
    builder.setupMaxp()
    table = DefaultTable("CFF ")
    with open(cff_path, "rb") as data:
        table.data = data.read()
    builder.font["CFF "] = table
    builder.font.sfntVersion = "OTTO"
    builder.font.recalcBBoxes = False
    builder.font.save(otf_path)


def wrap_beside(source_otf, cff_path, otf_path):
    """The source's tables as they are, with the CFF data in place of its
    CFF table."""
    source = TTFont(source_otf)
    font = TTFont()
    for tag in source.reader.keys():
        table = DefaultTable(tag)
        table.data = source.reader[tag]
        font[tag] = table
    with open(cff_path, "rb") as data:
        font["CFF "].data = data.read()
    font.recalcBBoxes = False
    font.save(otf_path)


def ots(path):
    return run(["ots-sanitize", path, path + ".ots"]).returncode


def type1_to_cff(folder, name):
    source_glyphs = read_type1(os.path.join(URW_TYPE1, name + ".t1"))
    ours = read_cff(os.path.join(folder, name + ".cff")).topDictIndex[0]
    with tempfile.TemporaryDirectory() as scratch:
        reference = os.path.join(scratch, "tx.cff")
        run([TX, "-cff", os.path.join(URW_TYPE1, name + ".t1"), reference])
        tx = read_cff(reference).topDictIndex[0]
    otf = os.path.join(folder, name + ".otf")
    wrap_name_keyed(os.path.join(folder, name + ".cff"), otf)
    from_source, from_tx = Comparison("t1-source"), Comparison("t1-tx")
    glyphs = list(ours.charset)
    for glyph in glyphs:
        outline = contours(CFFGlyphs(ours), glyph)
        from_source.add(glyph, contours(source_glyphs, glyph), outline)
        from_tx.add(glyph, contours(CFFGlyphs(tx), glyph), outline)
    print("T %s %d %d %d %d %g" % (name, ots(otf), len(glyphs), from_source.differing, from_tx.differing,
                                   max(from_source.worst, from_tx.worst)))
    for note in from_source.notes + from_tx.notes:
        print("D " + note)


def lint(path):
    return set(line.replace(path, "") for line in run(["t1lint", path]).stdout.splitlines() +
               run(["t1lint", path]).stderr.splitlines())


class Source:
    """The URW OpenType font name, and its glyphs' contours, which both
    conversions from it compare with: read and drawn once."""

    def __init__(self, name):
        self.path = os.path.join(URW_OPENTYPE, name + ".otf")
        self.font = TTFont(self.path)
        glyphs = CFFGlyphs(self.font["CFF "].cff.topDictIndex[0])
        self.contours = {glyph: contours(glyphs, glyph) for glyph in self.font.getGlyphOrder()}


def cff_to_type1(folder, name, source_font):
    source_otf, source = source_font.path, source_font.font
    hmtx = source["hmtx"].metrics
    ours_path = os.path.join(folder, name + ".pfb")
    ours_glyphs = read_type1(ours_path)
    with tempfile.TemporaryDirectory() as scratch:
        reference_path = os.path.join(scratch, name + ".pfb")
        run(["cfftot1", "-b", source_otf, reference_path])
        reference_glyphs = read_type1(reference_path)
        new_messages = lint(ours_path) - lint(reference_path)
    from_source, from_reference = Comparison("otf-source"), Comparison("otf-cfftot1")
    widths = 0
    for glyph in source.getGlyphOrder():
        outline = contours(ours_glyphs, glyph)
        source_outline = source_font.contours[glyph]
        from_source.add(glyph, source_outline, outline)
        from_reference.add(glyph, contours(reference_glyphs, glyph), outline)
        # Where hmtx disagrees with the charstring's own width (.notdef of
        # the two symbol fonts), the width follows the charstring.
        if outline[1] != hmtx[glyph][0] and outline[1] != source_outline[1]:
            widths += 1
    print("P %s %d %d %d %d %d %g" % (name, len(new_messages), len(source.getGlyphOrder()),
                                      from_source.differing, from_reference.differing, widths,
                                      max(from_source.worst, from_reference.worst)))
    for note in sorted(new_messages)[:SHOWN]:
        print("D t1lint " + note)
    for note in from_source.notes + from_reference.notes:
        print("D " + note)


def accented(charstring):
    pen = DecomposingRecordingPen({})
    recorded = []
    pen.addComponent = lambda glyph, transformation: recorded.append(glyph)
    charstring.draw(pen)
    return bool(recorded)


def cid_keyed(folder, name, source_font):
    source_otf, order = source_font.path, source_font.font.getGlyphOrder()
    cid_path = os.path.join(folder, name + "-cid.cff")
    otf = os.path.join(folder, name + "-cid.otf")
    wrap_beside(source_otf, cid_path, otf)
    top = read_cff(cid_path).topDictIndex[0]
    ros = getattr(top, "ROS", None)
    right = (ros == ("Adobe", "Identity", 1) and getattr(top, "CIDCount", None) == len(order) and
             len(top.FDArray) == 1 and list(top.FDSelect) == [0] * len(order))
    ours = CFFGlyphs(top)
    comparison = Comparison("cid-source")
    still_accented = 0
    for index, glyph in enumerate(top.charset):
        still_accented += accented(top.CharStrings[glyph])
        comparison.add(order[index], source_font.contours[order[index]], contours(ours, glyph))
    print("C %s %d %d %d %d %d %g" % (name, ots(otf), int(right), still_accented, len(order),
                                      comparison.differing, comparison.worst))
    for note in comparison.notes:
        print("D " + note)


def sanitize(paths):
    """Prints "S PATH <ots>" for each CFF font, wrapped into an OpenType font
    beside it."""
    for path in paths:
        otf = path + ".otf"
        wrap_name_keyed(path, otf)
        print("S %s %d" % (path, ots(otf)))


if __name__ == "__main__":
    if sys.argv[1] == "--sanitize":
        sanitize(sys.argv[2:])
        sys.exit(0)
    folder = sys.argv[1]
    for font_name in sys.argv[2:]:
        type1_to_cff(folder, font_name)
        source_font = Source(font_name)
        cff_to_type1(folder, font_name, source_font)
        cid_keyed(folder, font_name, source_font)
        sys.stdout.flush()

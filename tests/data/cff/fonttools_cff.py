#!/usr/bin/python3
"""What the CFF tests compare the DICT reader, the DICT writers and the
strings with, from fontTools' cffLib (python3-fonttools).

  fonttools_cff.py fonts FONT OUT ...
      For each OpenType font (of a collection, its first) writes its CFF table
      to OUT and prints "F OUT", then for each font of the set its Top DICT
      ("T<i>"), Private DICT ("P<i>") and, CID-keyed, each Font DICT
      ("D<i>.<j>") with its Private DICT ("Q<i>.<j>"): one line per entry,
      with the entry's default when the DICT leaves it out; then "S <sid>
      <hex>" for every string ID from 1 up to the last custom string.
  fonttools_cff.py outlines FONT OUT ...
      For each OpenType font (of a collection, its first) writes its CFF table
      to OUT and prints "F OUT", then for every glyph "G <index> <width>
      <crc>": the width T2CharString.draw leaves and the CRC-32 of the outline
      a RecordingPen records, as outline_text gives it.
  fonttools_cff.py rewritten FONT OUT ...
      Compares OUT, the font (of a collection, its first) with its CFF table
      rewritten, with FONT, and prints "R FONT <ots> <freetype> <glyphs>
      <differing>": the exit code of ots-sanitize on OUT, the number of
      glyphs whose unscaled FreeType outline differs from the source's (-1
      without python3-freetype), the glyph count, and the number of glyphs
      whose charstring, outline or width fontTools reads differently; then
      "D <what>" for each Top, Font or Private DICT value read differently
      (offsets aside) and for the first differing glyphs.
  fonttools_cff.py decompile REQUESTS
      For each line "TABLE SCOPE top|private HEX" of the file REQUESTS,
      decompiles the Top or Private DICT data given in hexadecimal, with the
      strings of the CFF table in the file TABLE, and prints its entries the
      same way under SCOPE.

An entry line is "<scope> <name> <values...>": numbers as Python prints
them, a string ID as "s:" and the hex of its string ("-" for none).
"""
import io
import sys
import zlib

from fontTools import cffLib
from fontTools.ttLib import TTFont

SID = "sid"
TOP = [("version", SID), ("Notice", SID), ("Copyright", SID), ("FullName", SID), ("FamilyName", SID),
       ("Weight", SID), ("isFixedPitch", 0), ("ItalicAngle", 0), ("UnderlinePosition", -100),
       ("UnderlineThickness", 50), ("PaintType", 0), ("CharstringType", 2),
       ("FontMatrix", [0.001, 0, 0, 0.001, 0, 0]), ("UniqueID", 0), ("FontBBox", [0, 0, 0, 0]),
       ("StrokeWidth", 0), ("XUID", []), ("charset", 0), ("Encoding", 0), ("CharStrings", 0),
       ("Private", [0, 0]), ("SyntheticBase", 0), ("PostScript", SID), ("BaseFontName", SID),
       ("BaseFontBlend", []), ("ROS", (SID, SID, 0)), ("CIDFontVersion", 0), ("CIDFontRevision", 0),
       ("CIDFontType", 0), ("CIDCount", 8720), ("UIDBase", 0), ("FDArray", 0), ("FDSelect", 0),
       ("FontName", SID)]
PRIVATE = [("BlueValues", []), ("OtherBlues", []), ("FamilyBlues", []), ("FamilyOtherBlues", []),
           ("BlueScale", 0.039625), ("BlueShift", 7), ("BlueFuzz", 1), ("StdHW", 0), ("StdVW", 0),
           ("StemSnapH", []), ("StemSnapV", []), ("ForceBold", 0), ("LanguageGroup", 0),
           ("ExpansionFactor", 0.06), ("initialRandomSeed", 0), ("Subrs", 0), ("defaultWidthX", 0),
           ("nominalWidthX", 0)]


def text(value, default):
    if default == SID:
        return "-" if value in (SID, None, ".notdef") else "s:" + value.encode("latin-1").hex()
    return repr(value)


def entries(scope, raw, names):
    for name, default in names:
        value = raw.get(name, default)
        if isinstance(default, (list, tuple)):
            defaults = default if isinstance(default, tuple) else [None] * len(value)
            values = [text(v, d) for v, d in zip(value, defaults)]
        else:
            values = [text(value, default)]
        print(" ".join([scope, name] + values))


def fonts(arguments):
    for path, out in zip(arguments[::2], arguments[1::2]):
        font = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
        open(out, "wb").write(font.getTableData("CFF "))
        print("F " + out)
        cff = font["CFF "].cff
        for i, top in enumerate(cff.topDictIndex):
            entries("T%d" % i, top.rawDict, TOP)
            if hasattr(top, "FDArray"):
                for j, fontDict in enumerate(top.FDArray):
                    entries("D%d.%d" % (i, j), fontDict.rawDict, TOP)
                    entries("Q%d.%d" % (i, j), fontDict.Private.rawDict, PRIVATE)
            else:
                entries("P%d" % i, top.Private.rawDict, PRIVATE)
        for sid in range(1, 391 + len(cff.strings.strings)):
            print("S %d %s" % (sid, cff.strings[sid].encode("latin-1").hex()))


def outline_text(operations):
    """The outline as text: "M x y", "L x y", "C x1 y1 x2 y2 x3 y3", "Z" and
    "A <base> <accent> adx ady" for an accented character, points with three
    decimals, each followed by ";". A moveto starts a contour only when a
    segment follows it, and only a contour with segments is closed."""
    out, pending, drawn = [], None, False
    for operation, points in operations:
        if operation == "moveTo":
            pending, drawn = points[0], False
        elif operation in ("lineTo", "curveTo"):
            if pending is not None:
                out.append("M %.3f %.3f;" % pending)
                pending = None
            drawn = True
            out.append(("L" if operation == "lineTo" else "C")
                       + "".join(" %.3f %.3f" % point for point in points) + ";")
        elif operation == "closePath":
            if drawn:
                out.append("Z;")
            pending, drawn = None, False
        elif operation == "addComponent":
            name, transform = points
            out.append("A %s %.3f %.3f;" % (name, transform[4], transform[5]))
    return "".join(out)


def outlines(arguments):
    from fontTools.pens.recordingPen import RecordingPen
    for path, out in zip(arguments[::2], arguments[1::2]):
        font = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
        open(out, "wb").write(font.getTableData("CFF "))
        print("F " + out)
        top = font["CFF "].cff.topDictIndex[0]
        for index, name in enumerate(top.charset):
            charString = top.CharStrings[name]
            pen = RecordingPen()
            charString.draw(pen)
            text = outline_text(pen.value)
            print("G %d %r %d" % (index, charString.width, zlib.crc32(text.encode())))


# Offsets move when a set is written; the model keeps CIDFontVersion as an
# integer.
OFFSETS = {"charset", "Encoding", "CharStrings", "Private", "FDArray", "FDSelect", "Subrs", "CIDFontVersion"}


def dict_differences(where, a, b):
    """Entries read differently, an entry left out reading as its default."""
    defaults = dict(TOP + PRIVATE)
    for key in sorted(set(a.rawDict) | set(b.rawDict)):
        valueA, valueB = (d.rawDict.get(key, defaults.get(key)) for d in (a, b))
        if key not in OFFSETS and text(valueA, defaults.get(key)) != text(valueB, defaults.get(key)):
            yield "%s %s %r %r" % (where, key, valueA, valueB)


def freetype_outlines(path):
    try:
        import freetype
    except ImportError:
        return None
    face = freetype.Face(path)
    flags = freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING
    outlines = []
    for glyph in range(face.num_glyphs):
        face.load_glyph(glyph, flags)
        outline = face.glyph.outline
        outlines.append((list(outline.points), list(outline.tags), list(outline.contours),
                         face.glyph.metrics.horiAdvance))
    return outlines


def rewritten(arguments):
    import subprocess
    from fontTools.pens.recordingPen import RecordingPen
    for path, out in zip(arguments[::2], arguments[1::2]):
        source = TTFont(path, fontNumber=0 if path.endswith(".ttc") else -1)
        ots = subprocess.run(["ots-sanitize", out, out + ".ots"], capture_output=True).returncode
        a, b = source["CFF "].cff, TTFont(out)["CFF "].cff
        notes = []
        topA, topB = a.topDictIndex[0], b.topDictIndex[0]
        notes += dict_differences("top", topA, topB)
        if hasattr(topA, "FDArray"):
            for j, (fdA, fdB) in enumerate(zip(topA.FDArray, topB.FDArray)):
                notes += dict_differences("fd%d" % j, fdA, fdB)
                notes += dict_differences("private%d" % j, fdA.Private, fdB.Private)
        else:
            notes += dict_differences("private", topA.Private, topB.Private)
        differing = 0
        for index, name in enumerate(topA.charset):
            csA, csB = topA.CharStrings[name], topB.CharStrings[name]
            same = csA.bytecode == csB.bytecode
            penA, penB = RecordingPen(), RecordingPen()
            csA.draw(penA)
            csB.draw(penB)
            if not same or penA.value != penB.value or csA.width != csB.width:
                differing += 1
                if differing <= 5:
                    notes.append("glyph %d %s" % (index, name))
        ftA, ftB = freetype_outlines(path), freetype_outlines(out)
        ft = -1 if ftA is None else sum(x != y for x, y in zip(ftA, ftB)) + abs(len(ftA) - len(ftB))
        print("R %s %d %d %d %d" % (path, ots, ft, len(topA.charset), differing))
        for note in notes:
            print("D " + note)


def decompile(requests):
    strings = {}
    for line in open(requests):
        table, scope, kind, data = line.split()
        if table not in strings:
            fontSet = cffLib.CFFFontSet()
            fontSet.decompile(io.BytesIO(open(table, "rb").read()), None)
            strings[table] = fontSet.strings
        decompiler = (cffLib.TopDictDecompiler if kind == "top" else cffLib.PrivateDictDecompiler)(strings[table])
        decompiler.decompile(bytes.fromhex(data))
        entries(scope, decompiler.getDict(), TOP if kind == "top" else PRIVATE)


if __name__ == "__main__":
    if sys.argv[1] == "fonts":
        fonts(sys.argv[2:])
    elif sys.argv[1] == "outlines":
        outlines(sys.argv[2:])
    elif sys.argv[1] == "rewritten":
        rewritten(sys.argv[2:])
    else:
        decompile(sys.argv[2])

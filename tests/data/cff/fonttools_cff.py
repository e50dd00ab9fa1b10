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
  fonttools_cff.py subset FONT CFF OUT ...
      Puts CFF, bare CFF data made from the CFF table of FONT (of a
      collection, its first), into OUT, an OpenType font whose other tables
      are FONT's cut to CFF's glyphs, and prints "S FONT <ots> <glyphs>
      <differing>": the exit code of ots-sanitize on OUT, the glyph count of
      CFF and the number of its glyphs whose unscaled FreeType outline
      differs from the same glyph's in FONT. A glyph is the same as FONT's of
      its name, or of its CID: in FONT's CIDs, or FONT's glyph number when
      FONT is name-keyed.
  fonttools_cff.py decompile REQUESTS
      For each line "TABLE SCOPE top|private HEX" of the file REQUESTS,
      decompiles the Top or Private DICT data given in hexadecimal, with the
      strings of the CFF table in the file TABLE, and prints its entries the
      same way under SCOPE.

An entry line is "<scope> <name> <values...>": numbers as Python prints
them, a string ID as "s:" and the hex of its string ("-" for none).
"""
import fcntl
import hashlib
import io
import os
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


def kept(kind, files, make):
    """make(), a text that depends on the content of the files alone. With
    CVRN_PEER_ANSWERS, the folder that CTest empties before each run of the
    comparisons over the installed fonts, it is made once for all the tests
    that ask for it and kept there under the files' content; a lock lets the
    first test to come make it while the others wait."""
    folder = os.environ.get("CVRN_PEER_ANSWERS")
    if not folder:
        return make()
    key = hashlib.sha1()
    for name in files:
        with open(name, "rb") as file:
            key.update(hashlib.file_digest(file, "sha1").digest())
    entry = os.path.join(folder, kind + "-" + key.hexdigest())
    os.makedirs(folder, exist_ok=True)
    with open(entry + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(entry):
            # Written whole under another name: a test stopped while writing
            # leaves no entry that others would take as complete.
            with open(entry + ".partial", "w") as file:
                file.write(make())
            os.replace(entry + ".partial", entry)
    with open(entry) as file:
        return file.read()


def glyph_lines(font):
    from fontTools.pens.recordingPen import RecordingPen
    top = font["CFF "].cff.topDictIndex[0]
    lines = []
    for index, name in enumerate(top.charset):
        charString = top.CharStrings[name]
        pen = RecordingPen()
        charString.draw(pen)
        text = outline_text(pen.value)
        lines.append("G %d %r %d\n" % (index, charString.width, zlib.crc32(text.encode())))
    return "".join(lines)


def outlines(arguments):
    for path, out in zip(arguments[::2], arguments[1::2]):
        font = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
        open(out, "wb").write(font.getTableData("CFF "))
        print("F " + out)
        # The glyphs of a font, which two comparisons ask for.
        print(kept("cff-outlines", [__file__, path], lambda: glyph_lines(font)), end="")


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


def freetype_outline(face, glyph):
    """The unscaled points, tags and contour ends of a glyph: the bytes of
    FreeType's arrays, equal exactly when their values are, read without a
    Python object for each point."""
    import ctypes
    import freetype
    face.load_glyph(glyph, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
    outline = face.glyph.outline._FT_Outline
    return (ctypes.string_at(outline.points, outline.n_points * ctypes.sizeof(freetype.FT_Vector)),
            ctypes.string_at(outline.tags, outline.n_points),
            ctypes.string_at(outline.contours, outline.n_contours * ctypes.sizeof(ctypes.c_short)))


def freetype_differences(pathA, pathB):
    """The number of glyphs whose unscaled FreeType outline or advance differs
    between two fonts, a glyph that one of them lacks counting as one; None
    without python3-freetype. The glyphs are compared one at a time: held for
    a whole font, they took gigabytes for the largest."""
    try:
        import freetype
    except ImportError:
        return None
    faceA, faceB = freetype.Face(pathA), freetype.Face(pathB)

    def glyph(face, index):
        return freetype_outline(face, index), face.glyph.metrics.horiAdvance
    common = min(faceA.num_glyphs, faceB.num_glyphs)
    return sum(glyph(faceA, index) != glyph(faceB, index) for index in range(common)) + \
        abs(faceA.num_glyphs - faceB.num_glyphs)


def drawing_contexts(cff):
    """For each Private DICT of the first font of cff, a digest of what its
    charstrings are drawn with besides their own bytecode: the local and
    global subroutines and the widths. Taken before any glyph is drawn, as
    drawing replaces the subroutines' bytecode with their decoded program."""
    top = cff.topDictIndex[0]
    privates = [fd.Private for fd in top.FDArray] if hasattr(top, "FDArray") else [top.Private]
    global_subrs = hashlib.sha1(b"".join(hashlib.sha1(subr.bytecode).digest() for subr in cff.GlobalSubrs))
    contexts = {}
    for private in privates:
        key = global_subrs.copy()
        for subr in getattr(private, "Subrs", []):
            key.update(hashlib.sha1(subr.bytecode).digest())
        key.update(repr((private.nominalWidthX, private.defaultWidthX)).encode())
        contexts[id(private)] = key.digest()
    return contexts


def drawing(charString):
    """What a RecordingPen records of charString, and its width."""
    from fontTools.pens.recordingPen import RecordingPen
    pen = RecordingPen()
    charString.draw(pen)
    return pen.value, charString.width


def rewritten(arguments):
    import subprocess
    for path, out in zip(arguments[::2], arguments[1::2]):
        source = TTFont(path, fontNumber=0 if path.endswith(".ttc") else -1)
        ots = subprocess.run(["ots-sanitize", out, out + ".ots"], capture_output=True).returncode
        a, b = source["CFF "].cff, TTFont(out)["CFF "].cff
        notes = []
        topA, topB = a.topDictIndex[0], b.topDictIndex[0]
        contextsA, contextsB = drawing_contexts(a), drawing_contexts(b)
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
            if csA.bytecode != csB.bytecode:
                same = False
            elif contextsA[id(csA.private)] == contextsB[id(csB.private)]:
                # The same bytecode run with the same subroutines and widths:
                # fontTools draws both alike, so the source's drawing is
                # checked once for the two (the largest font took twenty
                # seconds more to draw twice).
                same = True
                drawing(csA)
            else:
                same = drawing(csA) == drawing(csB)
            if not same:
                differing += 1
                if differing <= 5:
                    notes.append("glyph %d %s" % (index, name))
        differences = freetype_differences(path, out)
        ft = -1 if differences is None else differences
        print("R %s %d %d %d %d" % (path, ots, ft, len(topA.charset), differing))
        for note in notes:
            print("D " + note)


# Tables an OpenType font with CFF outlines needs besides its CFF table.
SUBSET_TABLES = ("head", "hhea", "maxp", "OS/2", "name", "cmap", "post", "hmtx")


def subset_source(source, subset_order):
    """The name in source of each glyph of subset_order."""
    order = source.getGlyphOrder()
    cid_source = order[-1].startswith("cid") and hasattr(source["CFF "].cff.topDictIndex[0], "ROS")
    names = []
    for name in subset_order:
        if name.startswith("cid") and not cid_source and name != ".notdef":
            names.append(order[int(name[3:])])
        else:
            names.append(name)
    return names


def subset_font(path, cff, out):
    """Writes OUT around the bytes of CFF; returns the sources of its glyphs."""
    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables.DefaultTable import DefaultTable
    open_font = lambda: TTFont(path, fontNumber=0, recalcBBoxes=False) if path.endswith(".ttc") else \
        TTFont(path, recalcBBoxes=False)
    source, font = open_font(), open_font()
    data = open(cff, "rb").read()
    parsed = newTable("CFF ")
    parsed.decompile(data, font)
    order = parsed.getGlyphOrder()
    sources = subset_source(source, order)
    for tag in list(font.keys()):
        if tag in SUBSET_TABLES:
            font[tag]  # read while the glyph order is the source's
        elif tag != "GlyphOrder":
            del font[tag]
    metrics = source["hmtx"].metrics
    new_name = {}
    for name, origin in zip(order, sources):
        new_name.setdefault(origin, name)
    font.setGlyphOrder(order)
    font["hmtx"].metrics = {name: metrics[origin] for name, origin in zip(order, sources)}
    font["maxp"].numGlyphs = len(order)
    font["post"].formatType = 3.0
    cmap = font["cmap"]
    cmap.tables = [table for table in cmap.tables if table.format != 14]
    for table in cmap.tables:
        table.cmap = {code: new_name[glyph] for code, glyph in table.cmap.items() if glyph in new_name}
    raw = DefaultTable("CFF ")
    raw.data = data
    font["CFF "] = raw
    font.save(out)
    return sources


def subsets(arguments):
    import subprocess
    for path, cff, out in zip(arguments[::3], arguments[1::3], arguments[2::3]):
        sources = subset_font(path, cff, out)
        ots = subprocess.run(["ots-sanitize", out, out + ".ots"], capture_output=True).returncode
        source = TTFont(path, fontNumber=0) if path.endswith(".ttc") else TTFont(path)
        index = {name: i for i, name in enumerate(source.getGlyphOrder())}
        try:
            import freetype
            faceA, faceB = freetype.Face(path), freetype.Face(out)
            differing = sum(freetype_outline(faceA, index[origin]) != freetype_outline(faceB, gid)
                            for gid, origin in enumerate(sources))
        except ImportError:
            differing = -1
        print("S %s %d %d %d" % (path, ots, len(sources), differing))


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
    elif sys.argv[1] == "subset":
        subsets(sys.argv[2:])
    else:
        decompile(sys.argv[2])

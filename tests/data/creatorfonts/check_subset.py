#!/usr/bin/python3
"""Checks the one subset font of a PDF file made by the creating document's
font tests against what other tools read from it: pikepdf (python3-pikepdf)
for the font dictionaries, mutool extract (mupdf-tools) for the program,
fontTools (python3-fonttools) for the original and the extracted program,
ots-sanitize (opentype-sanitizer) for extracted TrueType programs, pdffonts,
pdftotext (poppler-utils) and qpdf.

    check_subset.py PDF FONT FACE MODE KEEP PDFA1 TEXT USED

FONT is the font file the font was made from, FACE the PostScript name of a
collection's face ("-" for the first), MODE "simple" or "cid", KEEP 1 when
the space glyph was kept, PDFA1 1 for a PDF/A-1 file, TEXT the UTF-8 text
the page shows. USED names a file the test wrote: "glyphs N" with the
program's glyph count, a line "code C G" (simple fonts) or "glyph G" (CID
fonts) for each code and glyph number text marked, and for Type 1 programs
"name G NAME" for each glyph, which numbers them. The subset must hold
exactly the marked glyphs, .notdef, the space when kept and the components
of TrueType composites; its tag is recomputed from that set. Prints "ok", or
one line per fault.
"""
import glob
import math
import os
import re
import subprocess
import sys
import tempfile

import pikepdf
from fontTools import afmLib, agl
from fontTools.cffLib import CFFFontSet
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTCollection, TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

faults = []


def check(ok, what):
    if not ok:
        faults.append(what)


def face(path, name):
    if not path.lower().endswith((".ttc", ".otc")):
        return TTFont(path)
    fonts = TTCollection(path).fonts
    for font in fonts:
        if name == "-" or font["name"].getDebugName(6) == name:
            return font
    sys.exit("no face " + name)


def tag_of(used, count):
    """Six letters from the glyph set read as bits in groups of 24, the
    groups folded by exclusive or, in base 26."""
    value = 0
    for start in range(0, count, 24):
        group = 0
        for glyph in range(start, min(start + 24, count)):
            group = (group << 1) | (1 if glyph in used else 0)
        value ^= group
    letters = ""
    for _ in range(6):
        letters = chr(ord("A") + value % 26) + letters
        value //= 26
    return letters


class Original:
    """The program the font was made from: glyph names by number, advances
    in thousandths, the space glyph and TrueType components."""

    def __init__(self, path, name, used_lines):
        self.type1 = path.endswith(".t1")
        if self.type1:
            self.names = {}
            for line in used_lines:
                if line[0] == "name":
                    self.names[int(line[1])] = line[2]
            self.order = [self.names.get(g, "") for g in range(max(self.names) + 1)]
            afm = afmLib.AFM(path[:-3] + ".afm")
            self.advances = [afm[n][1] if afm.has_char(n) else 0 for n in self.order]
            self.space = self.order.index("space")
            self.glyf = None
            self.finish()
            return
        font = face(path, name)
        self.order = font.getGlyphOrder()
        scale = 1000.0 / font["head"].unitsPerEm
        self.advances = [math.floor(font["hmtx"][g][0] * scale + 0.5) for g in self.order]
        self.space = self.order.index(font.getBestCmap()[0x20])
        self.glyf = font["glyf"] if "glyf" in font else None
        self.finish()

    def finish(self):
        self.index = {name: glyph for glyph, name in enumerate(self.order)}
        self.cid_keyed = all(n.startswith("cid") for n in self.order[1:])

    def closure(self, glyphs):
        done = set()
        pending = list(glyphs)
        while pending:
            glyph = pending.pop()
            if glyph in done:
                continue
            done.add(glyph)
            if self.glyf is not None:
                outline = self.glyf[self.order[glyph]]
                if outline.isComposite():
                    pending += [self.index[c] for c in outline.getComponentNames(self.glyf)]
        return done


def extract(pdf):
    folder = tempfile.mkdtemp()
    subprocess.run(["mutool", "extract", pdf], cwd=folder, capture_output=True)
    files = glob.glob(os.path.join(folder, "font-*"))
    check(len(files) == 1, "mutool extract gives %d fonts" % len(files))
    return files[0] if files else None


def subset_glyphs(program, original):
    """The glyph numbers of the original that the extracted program holds
    (for TrueType, whose numbers stay, those with outlines), and the names
    of its glyphs."""
    head = open(program, "rb").read(4)
    if head[:2] in (b"%!", b"\x80\x01"):
        names = set(T1Font(program).getGlyphSet().keys())
        return {original.index[n] for n in names}, names
    if head[:1] == b"\x01":
        cff = CFFFontSet()
        cff.decompile(open(program, "rb"), None)
        charset = cff[cff.fontNames[0]].charset
        if original.cid_keyed or not charset[-1].startswith("cid"):
            return {original.index[n] for n in charset}, set(charset)
        # Made CID-keyed from a name-keyed program: the CIDs are its glyph
        # numbers.
        return {0 if n == ".notdef" else int(n[3:]) for n in charset}, set(charset)
    font = TTFont(program)
    sanitized = program
    if "cmap" not in font:
        # The program of a CID font goes without character map and names,
        # which a PDF does not need and OTS requires: empty ones are added.
        font["cmap"] = newTable("cmap")
        font["cmap"].tableVersion = 0
        table = CmapSubtable.newSubtable(4)
        table.platformID, table.platEncID, table.language, table.cmap = 3, 1, 0, {}
        font["cmap"].tables = [table]
        font["name"] = newTable("name")
        font["name"].names = []
        font["name"].setName("Subset", 1, 3, 1, 0x409)
        sanitized = program + ".sfnt.ttf"
        font.save(sanitized)
        font = TTFont(program)
    check(
        subprocess.run(["ots-sanitize", sanitized], capture_output=True).returncode == 0,
        "ots-sanitize refuses the program",
    )
    glyf = font["glyf"]
    drawn = {g for g, n in enumerate(font.getGlyphOrder()) if glyf[n].numberOfContours != 0}
    return drawn, set()


def width_of(font, cid):
    descendant = font.DescendantFonts[0]
    widths = list(descendant.get("/W", []))
    i = 0
    while i + 1 < len(widths):
        first, run = int(widths[i]), widths[i + 1]
        if first <= cid < first + len(run):
            return int(run[cid - first])
        i += 2
    return int(descendant.get("/DW", 1000))


def main():
    pdf, path, name, mode, keep, pdfa1, text, used_path = sys.argv[1:9]
    lines = [line.split() for line in open(used_path) if line.strip()]
    original = Original(path, name, lines)
    count = int(next(line[1] for line in lines if line[0] == "glyphs"))
    codes = {int(line[1]): int(line[2]) for line in lines if line[0] == "code"}
    marked = set(codes.values()) | {int(line[1]) for line in lines if line[0] == "glyph"}
    expected = marked | {original.index[".notdef"] if original.type1 else 0}
    if keep == "1":
        expected.add(original.space)
        if mode == "simple":
            codes.setdefault(32, original.space)
    expected = original.closure(expected)

    document = pikepdf.open(pdf)
    fonts = [page.Resources.Font[key] for page in document.pages for key in page.Resources.Font.keys()]
    check(len(fonts) == 1, "%d fonts" % len(fonts))
    font = fonts[0]
    simple = mode == "simple"
    named = font if simple else font.DescendantFonts[0]
    descriptor = named.FontDescriptor
    base = str(named.BaseFont)[1:]
    plain = base[7:]
    check(base == tag_of(expected, count) + "+" + plain, "BaseFont %s, tag of the used set %s" % (base, tag_of(expected, count)))
    check(str(descriptor.FontName)[1:] == base, "FontName %s" % descriptor.FontName)
    if not simple:
        check(str(font.BaseFont)[1:] == base + "-Identity-H", "Type 0 BaseFont %s" % font.BaseFont)

    program = extract(pdf)
    if program is not None:
        present, names = subset_glyphs(program, original)
        if program.endswith(".ttf"):
            drawn = {g for g in expected if original.glyf[original.order[g]].numberOfContours != 0}
            check(present == drawn, "glyphs drawn %s, expected %s" % (sorted(present)[:20], sorted(drawn)[:20]))
        else:
            check(present == expected, "glyphs %s, expected %s" % (sorted(present)[:20], sorted(expected)[:20]))
        if pdfa1 == "1" and simple and not program.endswith(".ttf"):
            charset = set(re.findall(r"/([^/]+)", bytes(descriptor.CharSet).decode("latin-1")))
            check(charset == names - {".notdef"}, "CharSet %s" % sorted(charset)[:10])
        if pdfa1 == "1" and not simple:
            bits = descriptor.CIDSet.read_bytes()
            cids = {i for i in range(len(bits) * 8) if bits[i // 8] & (0x80 >> (i % 8))}
            check(cids == (expected if program.endswith(".ttf") else present), "CIDSet %s" % sorted(cids)[:20])

    if simple:
        first, last = int(font.FirstChar), int(font.LastChar)
        check((first, last) == (min(codes), max(codes)), "FirstChar %d LastChar %d" % (first, last))
        for code, glyph in codes.items():
            width = int(font.Widths[code - first])
            check(width == original.advances[glyph], "code %d width %d, advance %d" % (code, width, original.advances[glyph]))
    else:
        for glyph in expected:
            width = width_of(font, glyph)
            check(width == original.advances[glyph], "glyph %d width %d, advance %d" % (glyph, width, original.advances[glyph]))

    listed = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout.splitlines()[-1].split()
    check(listed[0] == str(font.BaseFont)[1:] and listed[-5:-3] == ["yes", "yes"], "pdffonts: " + " ".join(listed))
    shown = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True, text=True).stdout
    check("".join(shown.split()) == "".join(text.split()), "pdftotext: " + shown[:80])
    checked = subprocess.run(["qpdf", "--check", pdf], capture_output=True, text=True)
    check(checked.returncode == 0 and "WARNING" not in checked.stdout + checked.stderr, "qpdf: " + checked.stdout[-200:])
    print("\n".join(faults) if faults else "ok")


main()

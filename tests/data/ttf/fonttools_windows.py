#!/usr/bin/python3
"""Checks fonts updated for Windows against the fonts they were made from,
with fontTools (Debian package python3-fonttools) and ots-sanitize (Debian
package opentype-sanitizer). Arguments: pairs of paths, the font before and
after the update. Prints one line per pair: "ok", or what is wrong:

- the updated font has no Windows cmap subtable (3, 1) or (3, 0), or one
  that maps a character of the original to another glyph name than before;
  the characters of the original are those of its Unicode subtable, else the
  codes 0xF000 to 0xF0FF of its Windows symbol subtable, else the Mac OS
  Roman characters of its Macintosh subtable (read through the standard
  Macintosh glyph names and the Adobe Glyph List, the last code point of a
  name with several), else code 0xF000 + g for every glyph g but 0;
- a layout or device table is left, post is not version 3.0, a name is not
  a Windows name in the encoding of the Windows subtable;
- ots-sanitize refuses the font."""
import subprocess
import sys

from fontTools.agl import LEGACY_AGL2UV
from fontTools.encodings.MacRoman import MacRoman
from fontTools.ttLib import TTFont

REMOVED = ("BASE", "GDEF", "GPOS", "GSUB", "JSTF", "DSIG", "LTSH", "PCLT", "VDMX")


def last_code_point(name):
    value = LEGACY_AGL2UV.get(name)
    return value[-1] if isinstance(value, list) else value


def characters(font):
    """The characters of a font with their glyph names."""
    if "cmap" not in font:
        order = font.getGlyphOrder()
        return {0xF000 + g: order[g] for g in range(1, min(len(order), 0xFFF))}
    tables = {(t.platformID, t.platEncID): t for t in font["cmap"].tables}
    for key in ((3, 1), (3, 10)):
        if key in tables:
            return dict(tables[key].cmap)
    for (platform, _), table in tables.items():
        if platform == 0:
            return dict(table.cmap)
    if (3, 0) in tables:
        return {c: n for c, n in tables[(3, 0)].cmap.items() if 0xF000 <= c <= 0xF0FF}
    mac = {}
    for code, glyph in sorted(tables[(1, 0)].cmap.items()):
        # In the Mac OS Roman order of TrueType fonts 0xCA names "space" (and
        # takes U+0020 over from 0x20) and 0xDB the euro.
        name = {0xCA: "space", 0xDB: "Euro"}.get(code, MacRoman[code])
        unicode = last_code_point(name)
        if code >= 0x20 and unicode and glyph != ".notdef":
            mac[unicode] = glyph
    return mac


def problems(before_path, after_path):
    before, after = TTFont(before_path), TTFont(after_path)
    found = []
    tables = {(t.platformID, t.platEncID): t for t in after["cmap"].tables} if "cmap" in after else {}
    windows = tables.get((3, 1)) or tables.get((3, 0))
    if windows is None:
        return ["no Windows cmap"]
    # Glyphs are compared by the names the original gives them, since post
    # 3.0 names none.
    order = before.getGlyphOrder()
    mapped = {c: order[after.getGlyphID(n)] for c, n in windows.cmap.items()}
    wrong = [(c, n, mapped.get(c)) for c, n in sorted(characters(before).items()) if mapped.get(c) != n]
    if wrong:
        found.append("%d characters differ, first %s" % (len(wrong), ["%04X %s %s" % w for w in wrong[:3]]))
    found += ["%s left" % tag for tag in REMOVED if tag in after]
    if after["post"].formatType != 3.0:
        found.append("post %s" % after["post"].formatType)
    names = after["name"].names
    if not any(n.platformID == 3 and n.platEncID == windows.platEncID and n.nameID == 1 for n in names):
        found.append("no Windows family name in encoding %d" % windows.platEncID)
    others = [(n.platformID, n.platEncID) for n in names if n.platformID == 3 and n.platEncID != windows.platEncID]
    if others:
        found.append("Windows names in other encodings %s" % sorted(set(others)))
    sanitized = subprocess.run(["ots-sanitize", after_path], capture_output=True, text=True)
    if sanitized.returncode != 0:
        found.append("ots-sanitize: %s" % (sanitized.stdout + sanitized.stderr).strip().splitlines()[-1:])
    return found


arguments = sys.argv[1:]
for before_path, after_path in zip(arguments[::2], arguments[1::2]):
    print("; ".join(problems(before_path, after_path)) or "ok")

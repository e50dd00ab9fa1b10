#!/bin/sh
# Writes what the font-table tests compare the compiled tables with, straight
# from the published sources, so that the tests need none of them at run time.
#
#   agl.txt   every name of the Adobe Glyph List and the ITC Zapf Dingbats list
#             with the Unicode value fontTools.agl.toUnicode gives it (the last
#             code point of a sequence), as "name hex"
#
# Debian packages it needs: python3-fonttools python3-pikepdf poppler-utils
set -eu
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import fontTools.agl as agl
glyphs = {name: agl.toUnicode(name) for name in agl.LEGACY_AGL2UV}
for index in range(1, 256):
    name = "a%d" % index
    text = agl.toUnicode(name, isZapfDingbats=True)
    if text and name not in glyphs:
        glyphs[name] = text
with open("agl.txt", "w") as out:
    for name in sorted(glyphs):
        out.write("%s %04X\n" % (name, ord(glyphs[name][-1])))
PY

# probe.pdf, probe.txt: pages of every code of each simple encoding and of
# Differences over each (probe.py, python3-pikepdf), and the text pdftotext
# (poppler-utils) reads from them
/usr/bin/python3 probe.py
pdftotext -raw probe.pdf probe.txt

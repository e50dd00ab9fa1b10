#!/usr/bin/python3
"""Writes into the folder given the variants of an installed font that the
update for Windows is tried on, made with fontTools (Debian package
python3-fonttools) from LiberationSans-Regular (fonts-liberation2) cut to the Mac OS Roman
characters with its layout tables:

- mac-format-0.ttf, mac-format-6.ttf: a Macintosh Roman cmap only, in format
  0 (every Mac OS Roman code) or 6 (codes 0x20 to 0x7E);
- unicode-platform.ttf: a cmap of the Unicode platform only;
- no-cmap.ttf: no cmap table;
- symbol.ttf: a Windows symbol cmap that shows the letters of 0x20 to 0x7E at
  0xF020 to 0xF07E;
- symbol-to-ffff.ttf: symbol.ttf with a segment that maps codes up to
  0xFFFF.

Prints nothing when the font is not installed."""
import logging
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

SOURCE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"


def subtable(form, platform, encoding, mapping):
    table = CmapSubtable.newSubtable(form)
    table.platformID, table.platEncID, table.language, table.cmap = platform, encoding, 0, mapping
    return table


def mac_roman_subset():
    """The font cut to the Mac OS Roman characters, so that glyph indices fit
    a byte; its layout tables and names stay."""
    logging.getLogger("fontTools.subset").setLevel(logging.ERROR)
    font = TTFont(SOURCE)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[ord(bytes([c]).decode("mac_roman")) for c in range(0x20, 0x100)] +
                       list(range(0xFFF0, 0x10000)))
    subsetter.subset(font)
    return font


def variant(folder, name, tables):
    font = mac_roman_subset()
    unicode = font.getBestCmap()
    if tables is None:
        del font["cmap"]
    else:
        font["cmap"].tables = tables(unicode)
    font.save(os.path.join(folder, name))


def mac_roman(codes):
    def tables(unicode):
        mapping = {}
        for code in codes:
            glyph = unicode.get(ord(bytes([code]).decode("mac_roman")))
            if glyph:
                mapping[code] = glyph
        return [subtable(0 if len(codes) == 256 else 6, 1, 0, mapping)]
    return tables


def main():
    if not os.path.exists(SOURCE):
        return
    folder = sys.argv[1]
    variant(folder, "mac-format-0.ttf", mac_roman(range(256)))
    variant(folder, "mac-format-6.ttf", mac_roman(range(0x20, 0x7F)))
    variant(folder, "unicode-platform.ttf", lambda unicode: [subtable(4, 0, 3, unicode)])
    variant(folder, "no-cmap.ttf", None)
    variant(folder, "symbol.ttf",
            lambda unicode: [subtable(4, 3, 0, {0xF000 + c: unicode[c] for c in range(0x20, 0x7F) if c in unicode})])
    variant(folder, "symbol-to-ffff.ttf",
            lambda unicode: [subtable(4, 3, 0, {**{0xF000 + c: unicode[c] for c in range(0x20, 0x7F) if c in unicode},
                                                **{c: unicode[0x41] for c in range(0xFFF0, 0x10000)}})])
    print("\n".join(sorted(os.listdir(folder))))


main()

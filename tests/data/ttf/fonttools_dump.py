#!/usr/bin/python3
"""Prints the head, hhea, maxp, OS/2, hmtx and name values of each font given,
as fontTools (Debian package python3-fonttools) reads them, one value a line,
in the form the font tests print their own reading in."""
import sys

from fontTools.misc.fixedTools import floatToFixed
from fontTools.ttLib import TTFont


def fixed(value):
    return value if isinstance(value, int) else floatToFixed(value, 16)


def fields(tag, table, names, out):
    for name in names:
        out.append(f"{tag}.{name} {int(getattr(table, name, 0))}")


def dump(path):
    font = TTFont(path, lazy=True)
    out = [f"== {path}"]
    head = font["head"]
    out.append(f"head.version {fixed(head.tableVersion)}")
    out.append(f"head.fontRevision {fixed(head.fontRevision)}")
    fields("head", head, ["checkSumAdjustment", "magicNumber", "flags", "unitsPerEm", "created", "modified",
                          "xMin", "yMin", "xMax", "yMax", "macStyle", "lowestRecPPEM", "fontDirectionHint",
                          "indexToLocFormat", "glyphDataFormat"], out)
    hhea = font["hhea"]
    out.append(f"hhea.version {fixed(hhea.tableVersion)}")
    fields("hhea", hhea, ["ascent", "descent", "lineGap", "advanceWidthMax", "minLeftSideBearing",
                          "minRightSideBearing", "xMaxExtent", "caretSlopeRise", "caretSlopeRun", "caretOffset",
                          "reserved0", "reserved1", "reserved2", "reserved3", "metricDataFormat",
                          "numberOfHMetrics"], out)
    maxp = font["maxp"]
    out.append(f"maxp.version {fixed(maxp.tableVersion)}")
    fields("maxp", maxp, ["numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours",
                          "maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                          "maxStackElements", "maxSizeOfInstructions", "maxComponentElements",
                          "maxComponentDepth"], out)
    if "OS/2" in font:
        os2 = font["OS/2"]
        fields("OS/2", os2, ["version", "xAvgCharWidth", "usWeightClass", "usWidthClass", "fsType",
                             "ySubscriptXSize", "ySubscriptYSize", "ySubscriptXOffset", "ySubscriptYOffset",
                             "ySuperscriptXSize", "ySuperscriptYSize", "ySuperscriptXOffset",
                             "ySuperscriptYOffset", "yStrikeoutSize", "yStrikeoutPosition", "sFamilyClass"], out)
        panose = os2.panose
        out.append("OS/2.panose " + " ".join(str(getattr(panose, n)) for n in (
            "bFamilyType", "bSerifStyle", "bWeight", "bProportion", "bContrast", "bStrokeVariation",
            "bArmStyle", "bLetterForm", "bMidline", "bXHeight")))
        fields("OS/2", os2, ["ulUnicodeRange1", "ulUnicodeRange2", "ulUnicodeRange3", "ulUnicodeRange4"], out)
        vendor = os2.achVendID.encode("latin-1").ljust(4, b" ")
        out.append("OS/2.achVendID " + vendor.hex())
        fields("OS/2", os2, ["fsSelection", "usFirstCharIndex", "usLastCharIndex", "sTypoAscender",
                             "sTypoDescender", "sTypoLineGap", "usWinAscent", "usWinDescent", "ulCodePageRange1",
                             "ulCodePageRange2", "sxHeight", "sCapHeight", "usDefaultChar", "usBreakChar",
                             "usMaxContext"], out)
    hmtx = font["hmtx"]
    for index, glyph in enumerate(font.getGlyphOrder()):
        advance, lsb = hmtx.metrics[glyph]
        out.append(f"hmtx {index} {advance} {lsb}")
    for record in font["name"].names:
        data = record.string if isinstance(record.string, bytes) else record.toBytes()
        out.append(f"name {record.platformID} {record.platEncID} {record.langID} {record.nameID} {data.hex()}")
    return out


for path in sys.argv[1:]:
    print("\n".join(dump(path)))

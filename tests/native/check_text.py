"""Reads what c_api_text wrote beside the font files and the readers' view of
its page.

usage: check_text.py widths FONT WIDTHS    GetWidthW of random strings against
                                           the font's hmtx advances
       check_text.py metrics METRICS FONT...  the metrics against the font's tables
       check_text.py operators PDF         the page's content holds outlined, filled
                                           and outlined, invisible, condensed,
                                           expanded, raised and spaced text
       check_text.py lines PDF LINES       pdftotext -layout gives the lines shown
       check_text.py words PDF WORDS       pdftotext -bbox word positions against
                                           the predicted ones
       check_text.py renders PDF           pdftoppm and mutool draw agree

Exits 1 with the differences printed when a check fails."""
import math
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import numpy
from fontTools.ttLib import TTFont
from PIL import Image

# Widths are written into the font as whole thousandths of the text space
# unit, which GetWidthW measures with: the hmtx advance is rounded to them.
WIDTH_TOLERANCE = 1e-6
POSITION_TOLERANCE = 0.05
LEVELS = 16
SHARE = 0.005
# The two renderers cover glyph edges differently (the mean grey of each line
# agrees), so the share of differing pixels falls as the resolution grows: at
# 72 dpi it is about 1.3 %, at six times that about 0.35 %.
RESOLUTION = "432"


def advances(font):
    units = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    return {code: hmtx[glyph][0] for code, glyph in cmap.items()}, units


def check_widths(font_path, widths_path):
    advance, units = advances(TTFont(font_path))
    worst = worst_exact = 0.0
    count = 0
    for line in pathlib.Path(widths_path).read_text().splitlines():
        fields = line.split()
        size, spacing, words, scaling, measured = map(float, fields[:5])
        codes = [int(code, 16) for code in fields[5:]]
        expected = exact = 0.0
        for code in codes:
            extra = spacing + (words if code == 0x20 else 0)
            expected += (math.floor(advance[code] * 1000 / units + 0.5) / 1000 * size + extra) * scaling
            exact += (advance[code] * size / units + extra) * scaling
        worst = max(worst, abs(measured - expected))
        worst_exact = max(worst_exact, abs(measured - exact))
        count += 1
    print(f"{count} strings: largest difference {worst:.3g} from the rounded advances, "
          f"{worst_exact:.3g} from the exact ones")
    return count == 1000 and worst <= WIDTH_TOLERANCE


def check_metrics(metrics_path, font_paths):
    fonts = {}
    for path in font_paths:
        font = TTFont(path)
        fonts[font["name"].getDebugName(6)] = font
    good = True
    for line in pathlib.Path(metrics_path).read_text().splitlines():
        name, ascent, descent, cap, italic, weight, leading = line.split()
        font = fonts[name]
        units = font["head"].unitsPerEm

        def thousandths(value):
            return math.trunc(value * 1000 / units) / 1000

        expected = {
            "ascent": thousandths(font["hhea"].ascent),
            "descent": thousandths(font["hhea"].descent),
            "cap height": thousandths(font["OS/2"].sCapHeight if font["OS/2"].version >= 2 else 0),
            "italic angle": round(font["post"].italicAngle * 10) / 10,
            "weight": font["OS/2"].usWeightClass,
            "leading": thousandths(font["hhea"].lineGap),
        }
        for (key, value), actual in zip(expected.items(), (ascent, descent, cap, italic, weight, leading)):
            if abs(float(actual) - value) > 1e-9:
                print(f"{name} {key}: {actual}, the font's tables give {value}")
                good = False
        print(f"{name}: " + ", ".join(f"{key} {value:g}" for key, value in expected.items()))
    return good


def check_operators(pdf):
    qdf = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", pdf, "-"], check=True,
                         capture_output=True).stdout
    expected = [b"1 Tr", b"2 Tr", b"3 Tr", b"50 Tz", b"200 Tz", b"4 Ts", b"0.6 Tc"]
    missing = [operator.decode() for operator in expected if b"\n" + operator + b"\n" not in qdf]
    print("missing: " + ", ".join(missing) if missing else "every operator found")
    return not missing


def check_lines(pdf, lines_path):
    output = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    found = [" ".join(line.split()) for line in output.splitlines() if line.strip()]
    shown = pathlib.Path(lines_path).read_text().splitlines()
    for line in found:
        print(line)
    if found != shown:
        print(f"the lines shown are {shown}")
    return found == shown


def check_words(pdf, words_path):
    output = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True).stdout
    page_height = 842
    found = []
    for word in ElementTree.fromstring(re.sub(rb"<!DOCTYPE[^>]*>", b"", output)).iter("{http://www.w3.org/1999/xhtml}word"):
        found.append((word.text, float(word.get("xMin")), page_height - float(word.get("yMax"))))
    expected = []
    for line in pathlib.Path(words_path).read_text().splitlines():
        x, y, text = line.split(" ", 2)
        expected.append((text, float(x), float(y)))
    good = len(found) == len(expected)
    worst = 0.0
    for (text, x, _), (found_text, found_x, _) in zip(expected, found):
        if text != found_text:
            print(f"word {found_text!r} where {text!r} was shown")
            good = False
            continue
        worst = max(worst, abs(x - found_x))
        if abs(x - found_x) > POSITION_TOLERANCE:
            print(f"{text!r} at x {found_x}, predicted {x}")
            good = False
    print(f"{len(found)} words, {len(expected)} shown: largest x difference {worst:.4f} pt")
    return good


def check_renders(pdf):
    with tempfile.TemporaryDirectory() as work:
        poppler = pathlib.Path(work, "poppler")
        mupdf = pathlib.Path(work, "mupdf.pgm")
        subprocess.run(["pdftoppm", "-r", RESOLUTION, "-gray", "-singlefile", pdf, str(poppler)], check=True)
        subprocess.run(["mutool", "draw", "-q", "-r", RESOLUTION, "-c", "gray", "-o", str(mupdf), pdf, "1"], check=True)
        a = numpy.asarray(Image.open(str(poppler) + ".pgm"), dtype=numpy.int16)
        b = numpy.asarray(Image.open(mupdf), dtype=numpy.int16)
        if a.shape != b.shape:
            print(f"sizes differ: {a.shape} and {b.shape}")
            return False
        share = float(numpy.count_nonzero(numpy.abs(a - b) > LEVELS)) / a.size
        inked = float(numpy.count_nonzero(a < 128)) / a.size
        print(f"{share:.4%} of pixels more than {LEVELS} levels apart at {RESOLUTION} dpi; {inked:.2%} inked")
        return share <= SHARE and inked > 0.01


def main(args):
    checks = {"widths": check_widths, "operators": check_operators, "lines": check_lines, "words": check_words, "renders": check_renders}
    if args[0] == "metrics":
        return check_metrics(args[1], args[2:])
    return checks[args[0]](*args[1:])


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1:]) else 1)

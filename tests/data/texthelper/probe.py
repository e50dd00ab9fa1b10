#!/usr/bin/python3
"""Makes a probe page of one font for the text-helper tests.

Usage: probe.py OUT.pdf < DESCRIPTION   (needs the Debian package python3-pikepdf)

DESCRIPTION holds one item per line:
  font simple|type0 BASEFONT
  encoding NAME                  base encoding of a simple font
  differences CODE NAME ...      its Differences
  tounicode HEX                  a ToUnicode CMap program, as hexadecimal
  cmap NAME | cmap HEX           a predefined CMap, or a program (hexadecimal)
  ordering ORDERING SUPPLEMENT   the CIDSystemInfo of a Type 0 font (Adobe)
  width FIRST LAST WIDTH         codes (simple) or CIDs (Type 0) of a width
  default WIDTH                  the width of the others
  vertical FIRST LAST W1Y VX VY  CIDs of a vertical metric (Type 0)
  dw2 VY W1Y                     the vertical metric of the others
  codes HEX ...                  the codes to show
The page shows code i as a word of its own at x 20, baseline
HEIGHT - STEP * (i + 1), in font /F1 at SIZE points.
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

SIZE = 10
STEP = 20


def read_description(lines):
    font_info = {"differences": [], "widths": [], "default": 0, "vertical": []}
    for line in lines:
        words = line.split()
        if not words:
            continue
        key, values = words[0], words[1:]
        if key == "font":
            font_info["kind"], font_info["base"] = values
        elif key == "differences":
            font_info["differences"] += [(int(values[i]), values[i + 1]) for i in range(0, len(values), 2)]
        elif key == "width":
            font_info["widths"].append((int(values[0]), int(values[1]), float(values[2])))
        elif key == "vertical":
            font_info["vertical"].append([int(values[0]), int(values[1])] + [float(v) for v in values[2:]])
        elif key == "default":
            font_info["default"] = float(values[0])
        elif key == "ordering":
            font_info["ordering"] = (values[0], int(values[1]))
        else:
            font_info[key] = values
    return font_info


def simple_font(pdf, font_info):
    widths = [font_info["default"]] * 256
    for first, last, width in font_info["widths"]:
        for code in range(first, last + 1):
            widths[code] = width
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + font_info["base"]),
                      FirstChar=0, LastChar=255, Widths=Array(widths))
    encoding = Dictionary(Type=Name.Encoding)
    if "encoding" in font_info:
        encoding.BaseEncoding = Name("/" + font_info["encoding"][0])
    if font_info["differences"]:
        items = []
        for code, name in font_info["differences"]:
            items += [code, Name("/" + name)]
        encoding.Differences = Array(items)
    if "encoding" in font_info or font_info["differences"]:
        font.Encoding = encoding
    return font


def type0_font(pdf, font_info):
    ordering, supplement = font_info["ordering"]
    widths = []
    for first, last, width in font_info["widths"]:
        widths += [first, last, width]
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + font_info["base"]), Flags=4,
                            FontBBox=Array([0, -120, 1000, 880]), ItalicAngle=0, Ascent=880,
                            Descent=-120, CapHeight=700, StemV=80)
    descendant = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType0, BaseFont=Name("/" + font_info["base"]),
                            CIDSystemInfo=Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                                     Supplement=supplement),
                            FontDescriptor=pdf.make_indirect(descriptor), DW=font_info["default"],
                            W=Array(widths))
    if font_info["vertical"]:
        descendant.W2 = Array([value for entry in font_info["vertical"] for value in entry])
    if "dw2" in font_info:
        descendant.DW2 = Array([float(value) for value in font_info["dw2"]])
    cmap = font_info["cmap"][0]
    if all(c in "0123456789abcdefABCDEF" for c in cmap) and len(cmap) % 2 == 0:
        encoding = pdf.make_stream(bytes.fromhex(cmap))
        encoding.Type = Name.CMap
        encoding.CMapName = Name("/Probe-" + ordering)
        encoding.CIDSystemInfo = Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                            Supplement=supplement)
    else:
        encoding = Name("/" + cmap)
    return Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/" + font_info["base"]),
                      Encoding=encoding, DescendantFonts=Array([pdf.make_indirect(descendant)]))


def main():
    font_info = read_description(sys.stdin.read().splitlines())
    pdf = pikepdf.new()
    font = simple_font(pdf, font_info) if font_info["kind"] == "simple" else type0_font(pdf, font_info)
    if "tounicode" in font_info:
        font.ToUnicode = pdf.make_stream(bytes.fromhex(font_info["tounicode"][0]))
    codes = font_info["codes"]
    height = STEP * (len(codes) + 2)
    lines = [f"BT /F1 {SIZE} Tf 20 {height - STEP * (i + 1)} Td <{code}> Tj ET" for i, code in enumerate(codes)]
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 400, height]),
                      Resources=Dictionary(Font=Dictionary(F1=pdf.make_indirect(font))),
                      Contents=pdf.make_stream("\n".join(lines).encode()))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(sys.argv[1], static_id=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes a probe page of one font for the text-helper tests.

Usage: probe.py OUT.pdf < SPEC   (needs the Debian package python3-pikepdf)

SPEC holds one item per line:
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


def read_spec(lines):
    spec = {"differences": [], "widths": [], "default": 0, "vertical": []}
    for line in lines:
        words = line.split()
        if not words:
            continue
        key, values = words[0], words[1:]
        if key == "font":
            spec["kind"], spec["base"] = values
        elif key == "differences":
            spec["differences"] += [(int(values[i]), values[i + 1]) for i in range(0, len(values), 2)]
        elif key == "width":
            spec["widths"].append((int(values[0]), int(values[1]), float(values[2])))
        elif key == "vertical":
            spec["vertical"].append([int(values[0]), int(values[1])] + [float(v) for v in values[2:]])
        elif key == "default":
            spec["default"] = float(values[0])
        elif key == "ordering":
            spec["ordering"] = (values[0], int(values[1]))
        else:
            spec[key] = values
    return spec


def simple_font(pdf, spec):
    widths = [spec["default"]] * 256
    for first, last, width in spec["widths"]:
        for code in range(first, last + 1):
            widths[code] = width
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + spec["base"]),
                      FirstChar=0, LastChar=255, Widths=Array(widths))
    encoding = Dictionary(Type=Name.Encoding)
    if "encoding" in spec:
        encoding.BaseEncoding = Name("/" + spec["encoding"][0])
    if spec["differences"]:
        items = []
        for code, name in spec["differences"]:
            items += [code, Name("/" + name)]
        encoding.Differences = Array(items)
    if "encoding" in spec or spec["differences"]:
        font.Encoding = encoding
    return font


def type0_font(pdf, spec):
    ordering, supplement = spec["ordering"]
    widths = []
    for first, last, width in spec["widths"]:
        widths += [first, last, width]
    descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + spec["base"]), Flags=4,
                            FontBBox=Array([0, -120, 1000, 880]), ItalicAngle=0, Ascent=880,
                            Descent=-120, CapHeight=700, StemV=80)
    descendant = Dictionary(Type=Name.Font, Subtype=Name.CIDFontType0, BaseFont=Name("/" + spec["base"]),
                            CIDSystemInfo=Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                                     Supplement=supplement),
                            FontDescriptor=pdf.make_indirect(descriptor), DW=spec["default"],
                            W=Array(widths))
    if spec["vertical"]:
        descendant.W2 = Array([value for entry in spec["vertical"] for value in entry])
    if "dw2" in spec:
        descendant.DW2 = Array([float(value) for value in spec["dw2"]])
    cmap = spec["cmap"][0]
    if all(c in "0123456789abcdefABCDEF" for c in cmap) and len(cmap) % 2 == 0:
        encoding = pdf.make_stream(bytes.fromhex(cmap))
        encoding.Type = Name.CMap
        encoding.CMapName = Name("/Probe-" + ordering)
        encoding.CIDSystemInfo = Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                            Supplement=supplement)
    else:
        encoding = Name("/" + cmap)
    return Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/" + spec["base"]),
                      Encoding=encoding, DescendantFonts=Array([pdf.make_indirect(descendant)]))


def main():
    spec = read_spec(sys.stdin.read().splitlines())
    pdf = pikepdf.new()
    font = simple_font(pdf, spec) if spec["kind"] == "simple" else type0_font(pdf, spec)
    if "tounicode" in spec:
        font.ToUnicode = pdf.make_stream(bytes.fromhex(spec["tounicode"][0]))
    codes = spec["codes"]
    height = STEP * (len(codes) + 2)
    lines = [f"BT /F1 {SIZE} Tf 20 {height - STEP * (i + 1)} Td <{code}> Tj ET" for i, code in enumerate(codes)]
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 400, height]),
                      Resources=Dictionary(Font=Dictionary(F1=pdf.make_indirect(font))),
                      Contents=pdf.make_stream("\n".join(lines).encode()))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(sys.argv[1], static_id=True)


if __name__ == "__main__":
    main()

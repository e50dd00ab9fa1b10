#!/usr/bin/python3
"""Makes Type 0 font files and their probe pages, for the font tests.

Usage (needs the Debian package python3-pikepdf):
  type0.py source OUT.pdf
      Writes a page of CJK text in Type 0 fonts that are not embedded, for
      pdftocairo to set in the installed fonts it finds for them:
      NotoSansCJKjp-Regular (CIDFontType0, Japan1, UniJIS-UCS2-H and -V) and
      WenQuanYiZenHei (CIDFontType2, GB1, UniGB-UCS2-H).
  type0.py probe OUTDIR FILE.pdf...
      Copies every Type 0 font that a page of the files uses, with what it
      refers to, into a file of its own, OUTDIR/probe-N.pdf, whose page shows
      the two-byte codes the source shows in that font, in the order first
      shown: a font of a horizontal CMap shows each code as a word of its own
      (code number I at x 20, baseline PAGE_HEIGHT - STEP * (I + 1)), a font
      of a vertical CMap shows them all in one string from (X0, PAGE_HEIGHT -
      STEP). SIZE points. The decoded CIDToGIDMap stream of the descendant,
      when there is one, goes to OUTDIR/probe-N.map. One line per probe is
      printed: the probe's path, the source file, the font's object number
      there, H or V, "map" or "-", and the codes in hexadecimal, joined by
      commas.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

SIZE = 8
STEP = 20
X0 = 200
TEXT = "あいう漢字、。ABC 123"


def source(path):
    pdf = pikepdf.new()

    def type0(base, ordering, cmap, subtype):
        descriptor = Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base), Flags=4,
                                FontBBox=Array([0, -200, 1000, 900]), ItalicAngle=0, Ascent=880,
                                Descent=-120, CapHeight=700, StemV=80)
        descendant = Dictionary(Type=Name.Font, Subtype=Name(subtype), BaseFont=Name("/" + base),
                                CIDSystemInfo=Dictionary(Registry=String("Adobe"), Ordering=String(ordering),
                                                         Supplement=0),
                                FontDescriptor=pdf.make_indirect(descriptor))
        return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type0, BaseFont=Name("/" + base),
                                            Encoding=Name("/" + cmap),
                                            DescendantFonts=Array([pdf.make_indirect(descendant)])))

    fonts = Dictionary(F1=type0("NotoSansCJKjp-Regular", "Japan1", "UniJIS-UCS2-H", "/CIDFontType0"),
                       F2=type0("NotoSansCJKjp-Regular", "Japan1", "UniJIS-UCS2-V", "/CIDFontType0"),
                       F3=type0("WenQuanYiZenHei", "GB1", "UniGB-UCS2-H", "/CIDFontType2"))
    text = TEXT.encode("utf-16-be").hex()
    content = (f"BT /F1 24 Tf 72 700 Td <{text}> Tj ET\n"
               f"BT /F2 24 Tf 450 800 Td <{text}> Tj ET\n"
               f"BT /F3 24 Tf 72 500 Td <{text}> Tj ET\n").encode()
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 595, 842]), Resources=Dictionary(Font=fonts),
                      Contents=pdf.make_stream(content))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(path, static_id=True)


def shown_codes(page, key):
    """The two-byte codes that page shows in the font of resource key, in the
    order first shown."""
    codes = []
    current = None
    for operands, operator in pikepdf.parse_content_stream(page):
        op = str(operator)
        if op == "Tf":
            current = str(operands[0])
            continue
        if current != key or op not in ("Tj", "TJ", "'", '"'):
            continue
        strings = operands[-1] if op == "TJ" else [operands[-1]]
        for string in strings:
            if not isinstance(string, String):
                continue
            data = bytes(string)
            for at in range(0, len(data) - 1, 2):
                code = data[at] << 8 | data[at + 1]
                if code not in codes:
                    codes.append(code)
    return codes


def fonts_of(pdf):
    seen = set()
    for page in pdf.pages:
        fonts = page.obj.get("/Resources", Dictionary()).get("/Font", Dictionary())
        for key in fonts.keys():
            font = fonts[key]
            if font.objgen in seen or str(font.get("/Subtype")) != "/Type0":
                continue
            seen.add(font.objgen)
            yield font, shown_codes(page, key)


def vertical(font):
    encoding = font.get("/Encoding")
    if isinstance(encoding, Name):
        return str(encoding).endswith("-V")
    return int(encoding.get("/WMode", 0)) == 1


def write_probe(font, codes, path):
    out = pikepdf.new()
    copied = out.copy_foreign(font)
    height = STEP * (len(codes) + 2)
    if vertical(font):
        text = "".join(f"{code:04X}" for code in codes)
        lines = [f"BT /F1 {SIZE} Tf {X0} {height - STEP} Td <{text}> Tj ET"]
    else:
        lines = [f"BT /F1 {SIZE} Tf 20 {height - STEP * (i + 1)} Td <{code:04X}> Tj ET"
                 for i, code in enumerate(codes)]
    page = Dictionary(Type=Name.Page, MediaBox=Array([0, 0, 400, height]),
                      Resources=Dictionary(Font=Dictionary(F1=copied)),
                      Contents=out.make_stream("\n".join(lines).encode()))
    out.pages.append(pikepdf.Page(page))
    out.save(path, static_id=True)


def probe(outdir, sources):
    count = 0
    for name in sources:
        with pikepdf.open(name) as pdf:
            for font, codes in fonts_of(pdf):
                path = os.path.join(outdir, f"probe-{count}.pdf")
                write_probe(font, codes, path)
                gid_map = font.DescendantFonts[0].get("/CIDToGIDMap")
                has_map = isinstance(gid_map, pikepdf.Stream)
                if has_map:
                    with open(os.path.join(outdir, f"probe-{count}.map"), "wb") as out:
                        out.write(gid_map.read_bytes())
                print(path, name, font.objgen[0], "V" if vertical(font) else "H", "map" if has_map else "-",
                      ",".join(f"{code:04X}" for code in codes))
                count += 1


def main():
    if sys.argv[1] == "source":
        source(sys.argv[2])
    else:
        probe(sys.argv[2], sys.argv[3:])


if __name__ == "__main__":
    main()

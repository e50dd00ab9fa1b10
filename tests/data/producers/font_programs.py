#!/usr/bin/python3
"""Lists what FreeType reads from the embedded font programs of a PDF file's
pages, for the font-program tests.

Usage: font_programs.py FILE.pdf   (needs python3-pikepdf, python3-freetype)

For every font that a page's /Resources /Font dictionary names (for a Type 0
font, its descendant) and whose descriptor embeds a program, one line
  font OBJECT KEY GLYPHS NAMED
is printed, OBJECT being the number of the font dictionary, KEY the font-file
key (FontFile, FontFile2, FontFile3), GLYPHS the glyph count FreeType finds
and NAMED 1 when the program carries glyph names. One line per glyph follows:
  GID NAME ADVANCE
with the advance in thousandths of the em, unhinted and unscaled as FreeType
loads the glyph (composite TrueType glyphs included), or "error" for a glyph
FreeType cannot load, and "-" as the name of a program without names. A program FreeType cannot open is listed as
  font OBJECT KEY error"""
import sys

import freetype
import pikepdf

KEYS = ("/FontFile", "/FontFile2", "/FontFile3")


def page_fonts(pdf):
    """Yields each font dictionary that page resources name, once."""
    seen = set()
    for page in pdf.pages:
        fonts = page.obj.get("/Resources", {}).get("/Font", {})
        for _, font in fonts.items():
            if font.get("/Subtype") == "/Type0":
                font = font.DescendantFonts[0]
            if font.objgen not in seen:
                seen.add(font.objgen)
                yield font


def glyph_lines(face):
    named = face.has_glyph_names
    em = face.units_per_EM or 1000
    lines = []
    for gid in range(face.num_glyphs):
        name = face.get_glyph_name(gid).decode("latin-1") if named else "-"
        try:
            face.load_glyph(gid, freetype.FT_LOAD_NO_SCALE | freetype.FT_LOAD_NO_HINTING)
            advance = f"{face.glyph.metrics.horiAdvance * 1000.0 / em:.3f}"
        except freetype.FT_Exception:
            advance = "error"
        lines.append(f"{gid} {name or '-'} {advance}")
    return named, lines


def main():
    pdf = pikepdf.open(sys.argv[1])
    for font in page_fonts(pdf):
        descriptor = font.get("/FontDescriptor")
        key = next((k for k in KEYS if descriptor is not None and k in descriptor), None)
        if key is None:
            continue
        data = descriptor[key].read_bytes()
        try:
            face = freetype.Face(__import__("io").BytesIO(data))
        except freetype.FT_Exception:
            print(f"font {font.objgen[0]} {key[1:]} error")
            continue
        named, lines = glyph_lines(face)
        print(f"font {font.objgen[0]} {key[1:]} {face.num_glyphs} {int(named)}")
        print("\n".join(lines))


if __name__ == "__main__":
    main()

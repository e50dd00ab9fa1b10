#!/usr/bin/env python3
# Makes the seeds of the pdfresources fuzz target: small PDF files whose pages
# hold resources inline, by reference and inherited, with names taken in the
# generated sequence, long and non-UTF-8 names, graphics states with soft
# masks, patterns of both types and soft masks with odd entries, and hostile
# values (categories that are no dictionaries, resources referring to
# themselves, deep arrays). Needs python3 only.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data"))
from pdfwriter import numbered_pdf  # noqa: E402

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pdfresources")


def one_page(resources, *extra):
    bodies = {
        1: "<</Type /Catalog /Pages 2 0 R>>",
        2: "<</Type /Pages /Kids [3 0 R] /Count 1>>",
        3: "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources %s>>" % resources,
    }
    bodies.update({4 + i: body for i, body in enumerate(extra)})
    return bodies


LONG = "N" * 200
SEEDS = {
    "inline": one_page("<</Font <</F0 4 0 R /F3 <</Type /Font>>>> /XObject <</X1 5 0 R>> "
                       "/ExtGState <</GS0 <</ca 0.5 /SMask 6 0 R>>>> /ColorSpace <</CS0 /DeviceRGB>>>>",
                       "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica>>",
                       "<</Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0>>\nstream\n\nendstream",
                       "<</Type /Mask /S /Luminosity /G 5 0 R>>"),
    "numbered": one_page("4 0 R", "<</Font 5 0 R /ExtGState <</GS0 <</S /Alpha>>>> /Pattern <</P0 [1 2.5 (s) /n]>>>>",
                         "<</F0 <</Type /Font>> /F2 <</Type /Font>>>>"),
    "inherited": {
        1: "<</Type /Catalog /Pages 2 0 R>>",
        2: "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources <</Properties <</MC0 <</Name (L)>>>>>>>>",
        3: "<</Type /Page /Parent 2 0 R>>",
        4: "<</Type /Page /Parent 2 0 R /Resources <</Shading <</Sh0 <</ShadingType 2>>>>>>>>",
    },
    "names": one_page("<</XObject <</%s 4 0 R /Im#C3#28 4 0 R /#E2#82#AC 4 0 R /  4 0 R>>>>" % LONG,
                      "<</Subtype /Image /Width 1 /Height 1 /Length 1>>\nstream\n\x00\nendstream"),
    "hostile": one_page("4 0 R", "<</Font 7 /XObject 4 0 R /ExtGState [1 2] /Self 4 0 R /Deep %s>>"
                        % ("[" * 60 + "]" * 60)),
    "patterns": one_page(
        "<</Pattern <</P0 4 0 R /P1 5 0 R /P2 <</PatternType 1 /PaintType 3>> /P3 <</PatternType 1 /PaintType 2 "
        "/TilingType 9>> /P4 <</PatternType 2 /Shading <</ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] "
        "/Function <</FunctionType 2 /Domain [0 1] /N 1>>>>>> /P5 <</PatternType 2 /Shading 7>> /P6 <<>>>> "
        "/ExtGState <</GS0 <</SMask <</S /Luminosity /G 4 0 R /BC [%s] /TR /Identity>>>> /GS1 <</SMask <</S /Foo "
        "/BC [null (x) 0.5]>>>> /GS2 <</SMask /None>> /GS3 <</SMask <</S /Alpha /G 6 0 R /TR 6 0 R>>>>>>>>"
        % " ".join(["0.5"] * 40),
        "<</PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 10 10] /XStep 10 /YStep 10 /Matrix [2 0 0 2 0 0] "
        "/Resources <</Pattern <</P0 4 0 R>>>> /Length 11>>\nstream\n/P0 scn 0 0\nendstream",
        "<</PatternType 1 /PaintType 2 /BBox [10 10 0 0] /XStep -4 /Length 0>>\nstream\n\nendstream",
        "<</Subtype /Form /Group <</S /Transparency>> /BBox [0 0 1 1] /Length 0>>\nstream\n\nendstream",
        "(no shading)"),
}

os.makedirs(HERE, exist_ok=True)
for name, bodies in SEEDS.items():
    with open(os.path.join(HERE, name), "wb") as seed:
        seed.write(numbered_pdf(bodies, b"1.7"))

#!/usr/bin/python3
"""Makes elements.pdf, the pages that content elements are read from and
written back in the editor's tests (the output is committed):

  1  clipping paths: nested W n and W* f clips under cm, inside and outside
     q ... Q, with strokes and fills after them;
  2  text clips in rendering modes 4 to 7, each followed by a fill that the
     clip cuts;
  3  nested transparency groups: a group painted with constant alpha 0.5
     and blend mode Multiply holding a knockout group painted with Screen,
     a plain form, an isolated group and a group under a luminosity soft
     mask;
  4  shadings: sh of an axial and a radial shading under a clip, and a fill
     with a shading pattern;
  5  inline images: an unfiltered gray image, one in AHx and a stencil mask.

    make_elements.py OUTPUT.pdf
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402


def stream(dictionary, data):
    data = data.encode("latin-1") if isinstance(data, str) else data
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary.encode("latin-1"), len(data), data)


def form(content, extra="", resources="<< >>"):
    return stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources %s %s" % (resources, extra),
                  content)


CLIPS = """
0.2 0 0 rg 1 0 0 1 20 20 cm
q 0 0 150 150 re W n 0 0 1 RG 10 w 0 0 m 300 300 l S
  q 1 0 0 1 30 30 cm 75 0 m 150 75 l 75 150 l 0 75 l h W* 0 1 0 rg f 0 0 300 300 re f Q
  1 1 0 rg 100 0 60 60 re f
Q
0 0 0 rg 150 150 40 40 re f
"""

TEXT = """
1 0 0 rg 0 0 1 RG 2 w
q BT /F1 48 Tf 4 Tr 10 230 Td (Clip4) Tj ET 0 1 0 rg 0 225 300 20 re f Q
q BT /F1 48 Tf 5 Tr 10 160 Td (Clip5) Tj ET 0 0 1 rg 0 155 300 20 re f Q
q BT /F1 48 Tf 6 Tr 0 1 1 rg 10 90 Td (Clip6) Tj ET 1 0 1 rg 0 85 300 20 re f Q
q BT /F1 48 Tf 7 Tr 10 20 Td (Clip7) Tj ET 0.5 0.5 0 rg 0 10 300 40 re f Q
"""

GROUPS = """
q /GS1 gs /Outer Do Q
q 1 0 0 1 150 0 cm /Plain Do Q
q 1 0 0 1 0 150 cm /GS3 gs /Isolated Do Q
q 1 0 0 1 150 150 cm /GS4 gs /Masked Do Q
"""

SHADINGS = """
q 0 0 150 150 re W n /Sh1 sh Q
q 150 0 150 150 re W n /Sh2 sh Q
/Pattern cs /P1 scn 20 170 260 100 re f
"""

INLINE = """
q 100 0 0 100 20 20 cm
BI /W 4 /H 4 /CS /G /BPC 8 ID
\x00\x40\x80\xff\x40\x80\xff\x00\x80\xff\x00\x40\xff\x00\x40\x80
EI Q
q 100 0 0 100 150 20 cm
BI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID
ff000000ff000000ffffffff>
EI Q
q 1 0 0 rg 100 0 0 100 80 150 cm
BI /W 8 /H 2 /IM true ID
\x5a\xa5
EI Q
"""


def main():
    pages = [CLIPS, TEXT, GROUPS, SHADINGS, INLINE]
    first_page = 3
    contents = first_page + len(pages)
    resources = contents + len(pages)
    kids = " ".join("%d 0 R" % (first_page + i) for i in range(len(pages)))
    bodies = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, len(pages)),
    ]
    for i in range(len(pages)):
        bodies.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents %d 0 R /Resources %d 0 R >>"
                      % (contents + i, resources))
    for content in pages:
        bodies.append(stream("", content.lstrip("\n").encode("latin-1")))
    n = resources + 1  # the objects after the shared resources
    inner, outer, plain, isolated, masked, mask = n, n + 1, n + 2, n + 3, n + 4, n + 5
    functions, sh1, sh2, pattern = n + 6, n + 7, n + 8, n + 9
    bodies.append("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>"
                  " /ExtGState << /GS1 << /ca 0.5 /CA 0.5 /BM /Multiply >> /GS2 << /BM /Screen >>"
                  " /GS3 << /ca 0.7 >> /GS4 << /SMask << /S /Luminosity /G %d 0 R >> >> >>"
                  " /XObject << /Outer %d 0 R /Plain %d 0 R /Isolated %d 0 R /Masked %d 0 R >>"
                  " /Shading << /Sh1 %d 0 R /Sh2 %d 0 R >> /Pattern << /P1 %d 0 R >> >>"
                  % (mask, outer, plain, isolated, masked, sh1, sh2, pattern))
    group_resources = "<< /ExtGState << /GS2 << /BM /Screen >> >> /XObject << /Inner %d 0 R >> >>" % inner
    bodies.append(form("1 0 0 rg 20 20 100 100 re f 0 0 1 rg 60 60 100 100 re f",
                       "/Group << /S /Transparency /K true >>"))
    bodies.append(form("0 1 0 rg 0 0 140 140 re f q /GS2 gs /Inner Do Q",
                       "/Group << /S /Transparency /CS /DeviceRGB >>", group_resources))
    bodies.append(form("0.5 0 0.5 rg 10 10 120 120 re f"))
    bodies.append(form("0 0.5 0.5 rg 10 10 120 120 re f 1 1 0 rg 40 40 60 60 re f",
                       "/Group << /S /Transparency /I true /CS /DeviceRGB >>"))
    bodies.append(form("1 0.5 0 rg 0 0 150 150 re f"))
    bodies.append(form("0.3 g 0 0 150 150 re f 1 g 30 30 90 90 re f",
                       "/Group << /S /Transparency /CS /DeviceGray >>"))
    bodies.append("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>")
    bodies.append("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 150 150] /Function %d 0 R"
                  " /Extend [true true] >>" % functions)
    bodies.append("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [225 75 0 225 75 70] /Function %d 0 R >>"
                  % functions)
    bodies.append("<< /PatternType 2 /Shading %d 0 R /Matrix [1 0 0 1 0 150] >>" % sh1)
    write_pdf(sys.argv[1], bodies)


main()

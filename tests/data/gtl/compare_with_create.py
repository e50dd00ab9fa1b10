#!/usr/bin/python3
"""Builds with mutool create the page a test drew through the assembly layer,
from the same operators and files, and compares the two: prints, for the
renders of both pages by mutool and then by pdftoppm (72 dpi, gray), the
share of pixels more than 16 levels apart (1.0 when a render fails).

Usage: compare_with_create.py ours.pdf folder   (needs mupdf-tools,
       poppler-utils and python3-pil; folder holds photo.jpg and alpha.png)
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
PAGE = """%%MediaBox 0 0 612 792
%%Font F1 {font}
%%Image I1 {data}/photo.jpg
%%Image I2 {data}/alpha.png
0.9 0.2 0.2 rg 40 40 120 60 re f
0 0 0.6 RG 4 w 1 j [9 3] 0 d 200 40 m 240 140 300 -20 340 90 c 380 40 l S
0.3 g 420 30 100 100 re 445 55 50 50 re f*
q 60 130 40 40 re W n 0 0.6 0 rg 20 140 200 20 re f Q
q 64 0 0 48 340 130 cm /I1 Do Q
q 64 0 0 48 420 150 cm /I2 Do Q
0 g 1 w 0 j [] 0 d
BT /F1 12 Tf 1 Tc 4 Tw 80 Tz 40 700 Td (Spaced words here) Tj ET
BT /F1 24 Tf 0 Tc 0 Tw 100 Tz 6 Ts 40 650 Td (Rise) Tj ET
BT /F1 30 Tf 0 Ts 0 0 0.8 RG 0.8 w 1 Tr 40 600 Td (Outline) Tj ET
BT /F1 30 Tf 2 Tr 250 600 Td (Both) Tj ET
"""


def render(tool, pdf, out):
    if tool == "mutool":
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out + ".pgm", pdf, "1"],
                       check=False, capture_output=True)
    else:
        subprocess.run(["pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, out], check=False, capture_output=True)
    return Image.open(out + ".pgm").convert("L")


ours, data = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as folder:
    page = os.path.join(folder, "page.txt")
    with open(page, "w") as out:
        out.write(PAGE.format(font=FONT, data=data))
    theirs = os.path.join(folder, "created.pdf")
    subprocess.run(["mutool", "create", "-o", theirs, page], check=True, capture_output=True)
    shares = []
    for tool in ("mutool", "pdftoppm"):
        try:
            a = render(tool, ours, os.path.join(folder, tool + "-ours"))
            b = render(tool, theirs, os.path.join(folder, tool + "-theirs"))
        except OSError:
            shares.append(1.0)
            continue
        if a.size != b.size:
            shares.append(1.0)
            continue
        differing = sum(1 for level in ImageChops.difference(a, b).getdata() if level > 16)
        shares.append(differing / (a.size[0] * a.size[1]))
    print(*shares)

"""Builds the page that the first host appends, with the same font file, the
same images and the same placements, by `mutool create`, and compares
pdftoppm's renders of the two at 72 dpi in grey: for each output, prints a
line of its status, 1 when the share of pixels more than LEVELS grey levels
apart passes SHARE and else 0, and that share.

usage: compare_new_page.py OUTPUTS JPEG PNG
  OUTPUTS is a file that names the host's files, one a line, whose last
  pages are the new ones, compared in turn with mutool's page rendered once;
  the font is the file fontconfig gives for DejaVu Sans, the family the host
  asks for. In a PDF/A-1 file, which has no soft masks, the PNG's alpha
  becomes a stencil mask: the PNG's square is then left out, and must have
  such a mask."""
import pathlib
import subprocess
import sys
import tempfile

import numpy
import pikepdf
from PIL import Image

LEVELS = 16
SHARE = 0.005
LINES = ("The first host of the C interface", "copied every page before this one",
         "and added a JPEG and a PNG image.")
# The host's placements: text from (72, 770) at 14 points, lines 1.2 apart.
# mutool create keeps whole points of the media box: A4's 841.89 becomes
# 841, and everything is moved down by the rest to stay where it is seen
# from the top, where the renders begin.
CONTENT = """%%MediaBox 0 0 595 841
%%Font F0 {font}
%%Image X1 {jpeg}
%%Image X2 {png}
1 0 0 1 0 -0.89 cm
BT /F0 14 Tf 72 770 Td ({0}) Tj 0 -16.8 Td ({1}) Tj 0 -16.8 Td ({2}) Tj ET
q 300 0 0 300 72 400 cm /X1 Do Q
q 300 0 0 300 72 72 cm /X2 Do Q
"""


# The PNG's square on the new page, in pixels from the top left at 72 dpi.
PNG_ROWS, PNG_COLUMNS = slice(470, 770), slice(72, 372)


def stencil_masked(output):
    """Whether the new page's images have stencil masks for soft masks;
    fails when a page has both kinds or an image has neither."""
    with pikepdf.open(output) as document:
        images = list(document.pages[-1].images.values())
        masked = [image for image in images if "/SMask" in image or "/Mask" in image]
        stencils = [image for image in masked if "/Mask" in image and image.Mask.get("/ImageMask", False)]
        if len(masked) != 1:
            raise SystemExit(f"{len(masked)} masked images on the new page")
        return len(stencils) == 1


def render(pdf, page, stem):
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-f", str(page), "-l", str(page), "-singlefile", pdf, stem],
                   check=True, capture_output=True)
    return numpy.asarray(Image.open(stem + ".pgm"), dtype=numpy.int16)


def reference_render(jpeg, png, folder):
    """mutool's page with the host's text and images, rendered."""
    font = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans"], check=True, capture_output=True,
                          text=True).stdout
    (folder / "page.txt").write_text(CONTENT.format(*LINES, font=font, jpeg=jpeg, png=png))
    reference = str(folder / "reference.pdf")
    subprocess.run(["mutool", "create", "-o", reference, str(folder / "page.txt")], check=True, capture_output=True)
    return render(reference, 1, str(folder / "reference"))


def differing_share(output, b):
    """The share of the pixels of the output's last page that differ from
    the reference render b."""
    pages = subprocess.run(["qpdf", "--show-npages", output], capture_output=True, text=True).stdout.strip()
    with tempfile.TemporaryDirectory() as work:
        a = render(output, int(pages), str(pathlib.Path(work, "new")))
    # A4's part points are one more row and column at the bottom and right.
    rows, columns = min(a.shape[0], b.shape[0]), min(a.shape[1], b.shape[1])
    a, b = a[:rows, :columns], b[:rows, :columns]
    if stencil_masked(output):
        a[PNG_ROWS, PNG_COLUMNS] = b[PNG_ROWS, PNG_COLUMNS]
    return float(numpy.count_nonzero(numpy.abs(a - b) > LEVELS)) / a.size


def main(outputs, jpeg, png):
    with tempfile.TemporaryDirectory() as work:
        reference = reference_render(jpeg, png, pathlib.Path(work))
    with open(outputs) as lines:
        for line in lines:
            share = differing_share(line.rstrip("\n"), reference)
            print(1 if share > SHARE else 0, f"{share:.6f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))

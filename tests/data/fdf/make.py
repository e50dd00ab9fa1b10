"""Writes the FDF fixtures and the PDF they are merged into. The FDF files are
text with a %FDF-1.2 header and no cross-reference data, as FDF files usually
come; run from this folder: python3 make.py"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402


def write_fdf(path, bodies, root=1):
    """Objects 1, 2, ... and a trailer naming the root, nothing else."""
    out = bytearray(b"%FDF-1.2\n%\xe2\xe3\xcf\xd3\n")
    for number, body in enumerate(bodies, 1):
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    out += b"trailer\n<< /Root %d 0 R >>\n%%%%EOF\n" % root
    with open(path, "wb") as file:
        file.write(out)


def stamp_appearance():
    content = b"1 0 0 rg 0 0 60 30 re f"
    return b"<< /Type /XObject /Subtype /Form /BBox [0 0 60 30] /Length %d >>\nstream\n%s\nendstream" % (
        len(content), content)


# Three pages: the first has a note (named note-1) with its popup, a link
# and a reply to the note, the second no Annots, the third inherits Rotate 90.
write_pdf("base.pdf", [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R 4 0 R 9 0 R] /Count 3 /MediaBox [0 0 300 300] >>",
    b"<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
    b"<< /Type /Page /Parent 2 0 R >>",
    b"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /NM (note-1) /Contents (old) /Popup 6 0 R /P 3 0 R >>",
    b"<< /Type /Annot /Subtype /Popup /Rect [40 40 140 100] /Parent 5 0 R /P 3 0 R >>",
    b"<< /Type /Annot /Subtype /Link /Rect [200 200 250 220] /Border [0 0 0] /P 3 0 R >>",
    b"<< /Type /Annot /Subtype /Text /Rect [10 50 30 70] /IRT 5 0 R /NM (reply-1) /P 3 0 R >>",
    b"<< /Type /Pages /Parent 2 0 R /Kids [10 0 R] /Count 1 /Rotate 90 >>",
    b"<< /Type /Page /Parent 9 0 R >>",
])
# Every kind the merge meets: a note with popup (the popup listed too), a
# square, a stamp with its appearance for page 2, a highlight, an ink for
# page 3, a link without appearance and without Page, and a note named as
# the PDF's note-1, without popup, which takes its place.
write_fdf("annots.fdf", [
    b"<< /FDF << /F (base.pdf) /ID [<0102> <0304>] /Annots [2 0 R 3 0 R 4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R] >> >>",
    b"<< /Type /Annot /Subtype /Text /Page 0 /Rect [100 10 120 30] /NM (fdf-note) /Contents (new) /Popup 3 0 R >>",
    b"<< /Type /Annot /Subtype /Popup /Page 0 /Rect [100 40 200 100] /Parent 2 0 R >>",
    b"<< /Type /Annot /Subtype /Square /Page 0 /Rect [50 150 150 250] /C [0 0 1] /NM (fdf-square) >>",
    b"<< /Type /Annot /Subtype /Stamp /Page 1 /Rect [20 20 80 50] /Name /Approved /NM (fdf-stamp) /AP << /N 6 0 R >> >>",
    stamp_appearance(),
    b"<< /Type /Annot /Subtype /Highlight /Page 0 /Rect [10 260 110 280] /QuadPoints [10 280 110 280 10 260 110 260]"
    b" /C [1 1 0] /NM (fdf-highlight) >>",
    b"<< /Type /Annot /Subtype /Ink /Page 2 /Rect [10 10 100 100] /InkList [[10 10 50 90 100 10]] /C [1 0 0]"
    b" /NM (fdf-ink) >>",
    b"<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /NM (fdf-link) >>",
    b"<< /Type /Annot /Subtype /Text /Page 0 /Rect [12 12 32 32] /NM (note-1) /Contents (replaced) >>",
])

# A second file for the same page: its annotation follows the first file's.
write_fdf("second.fdf", [
    b"<< /FDF << /F (base.pdf) /Annots [2 0 R] >> >>",
    b"<< /Type /Annot /Subtype /Square /Page 0 /Rect [5 5 25 25] /NM (second-square) >>",
])

# No F in the FDF dictionary.
write_fdf("nofile.fdf", [
    b"<< /FDF << /Annots [] >> >>",
])

# Hostile: the largest page index, a page below 0, and a popup and parent
# naming each other, the popup also naming itself as its popup.
write_fdf("hostile.fdf", [
    b"<< /FDF << /Annots [2 0 R 3 0 R 4 0 R 5 0 R] >> >>",
    b"<< /Type /Annot /Subtype /Square /Page 2147483647 /Rect [0 0 10 10] >>",
    b"<< /Type /Annot /Subtype /Square /Page -1 /Rect [0 0 10 10] >>",
    b"<< /Type /Annot /Subtype /Text /Page 0 /Rect [0 0 10 10] /Popup 5 0 R /IRT 4 0 R >>",
    b"<< /Type /Annot /Subtype /Popup /Page 0 /Rect [0 0 10 10] /Parent 4 0 R /Popup 5 0 R >>",
])

# A note named note-1 with a popup of its own: both take the slots of the
# PDF's note and popup.
write_fdf("replacepopup.fdf", [
    b"<< /FDF << /F (base.pdf) /Annots [2 0 R 3 0 R] >> >>",
    b"<< /Type /Annot /Subtype /Text /Page 0 /Rect [12 12 32 32] /NM (note-1) /Popup 3 0 R >>",
    b"<< /Type /Annot /Subtype /Popup /Page 0 /Rect [50 50 150 110] /Parent 2 0 R >>",
])

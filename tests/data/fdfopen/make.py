"""Writes the PDF (pdflatex, from letter.tex) as letter.bin, an encrypted
copy of it (qpdf, user password "secret") as locked.bin, and the exchange
files naming them; the tests copy letter.bin to letter.pdf beside the
files, and readers of the PDF files of tests/data meet neither. Exchange files:
letter.fdf and letter.xfdf carry a note with its pop-up and a highlight for
page 1 and an ink and a square for page 3; extra.fdf a square for page 2;
locked.fdf the note of letter.fdf for locked.bin. Run from this folder:
python3 make.py"""

import os
import subprocess
import tempfile


def write_fdf(path, target, bodies):
    """An FDF dictionary naming target with the annotations bodies (objects 2,
    3, ...), as FDF files come: no cross-reference data."""
    annots = b" ".join(b"%d 0 R" % number for number in range(2, len(bodies) + 2))
    objects = [b"<< /FDF << /F (%s) /Annots [%s] >> >>" % (target, annots)] + bodies
    out = bytearray(b"%FDF-1.2\n%\xe2\xe3\xcf\xd3\n")
    for number, body in enumerate(objects, 1):
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    out += b"trailer\n<< /Root 1 0 R >>\n%%EOF\n"
    with open(path, "wb") as file:
        file.write(out)


# Objects 2 to 6; the pop-up (3) belongs to the note and is listed after it,
# as exchange files list pop-ups. Notes are as large as their icon, which
# their appearance gives them.
LETTER = [
    b"<< /Type /Annot /Subtype /Text /Page 0 /Rect [72 700 90 720] /C [1 0 0] /NM (fdf-note)"
    b" /Contents (Checked by the reviewer) /Popup 3 0 R >>",
    b"<< /Type /Annot /Subtype /Popup /Page 0 /Rect [100 600 300 700] /Parent 2 0 R >>",
    b"<< /Type /Annot /Subtype /Highlight /Page 0 /Rect [72 640 272 660]"
    b" /QuadPoints [72 660 272 660 72 640 272 640] /C [1 1 0] /NM (fdf-highlight) /Contents (Important) >>",
    b"<< /Type /Annot /Subtype /Ink /Page 2 /Rect [100 400 300 500] /InkList [[110 410 200 490 290 410]]"
    b" /C [0 0 1] /NM (fdf-ink) /Contents (A stroke) >>",
    b"<< /Type /Annot /Subtype /Square /Page 2 /Rect [320 400 500 560] /C [0 0.5 0] /IC [0 0.5 0]"
    b" /NM (fdf-square) /Contents (A box) >>",
]

XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve"><f href="letter.pdf"/><annots>
<text name="xfdf-note" page="0" rect="72,560,90,580" color="#FF0000"><contents>Seen</contents><popup open="no" rect="100,460,300,560"/></text>
<highlight name="xfdf-highlight" page="0" rect="72,500,272,520" color="#FFFF00" coords="72,520,272,520,72,500,272,500"><contents>Marked</contents></highlight>
<ink name="xfdf-ink" page="2" rect="100,200,300,300" color="#0000FF"><contents>Another stroke</contents><inklist><gesture>110,210;200,290;290,210</gesture></inklist></ink>
<square name="xfdf-square" page="2" rect="320,200,500,360" color="#008000" interior-color="#008000"><contents>Another box</contents></square>
</annots></xfdf>
"""


def main():
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["pdflatex", "-interaction=batchmode", "-output-directory", folder, "letter.tex"],
                       check=True, stdout=subprocess.DEVNULL)
        os.replace(os.path.join(folder, "letter.pdf"), "letter.bin")
    subprocess.run(["qpdf", "--encrypt", "secret", "owner", "256", "--", "letter.bin", "locked.bin"], check=True)
    write_fdf("letter.fdf", b"letter.pdf", LETTER)
    write_fdf("extra.fdf", b"letter.pdf", [
        b"<< /Type /Annot /Subtype /Square /Page 1 /Rect [72 600 172 700] /C [1 0 1] /NM (extra-square) >>"])
    write_fdf("locked.fdf", b"locked.bin", LETTER[:2])
    with open("letter.xfdf", "w", encoding="utf-8") as file:
        file.write(XFDF)


main()

#!/usr/bin/env bash
# Makes the multi-page files of the page-tree tests and their references.
# Needs the Debian packages qpdf, texlive-latex-base (pdflatex),
# poppler-utils (pdftocairo), ghostscript, libreoffice-writer and python3.
# The outputs are committed: the tests need none of these tools.
#
#   latex.pdf   pdflatex: fourteen pages under several nodes, crop box inherited
#   cairo.pdf   pdftocairo -pdf of latex.pdf
#   gs.pdf      ghostscript's pdfwrite: three pages of different sizes
#   office.pdf  LibreOffice Writer: a plain text of several pages
#   qpdf.pdf    qpdf with object streams, from a tree whose nodes hold the
#               boxes, rotation and resources (inherited.py)
# Each FILE.pdf gets FILE.pages, what qpdf reads of its pages (pages.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed dates and trailer identifiers: the same inputs give the same files.
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1
(cd "$work" && pdflatex -interaction=batchmode "$here/pages.tex" >/dev/null)
cp "$work/pages.pdf" "$here/latex.pdf"
pdftocairo -pdf "$here/latex.pdf" "$here/cairo.pdf"
gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pdfwrite -dAutoRotatePages=/None \
  -sOutputFile="$here/gs.pdf" "$here/pages.ps"
python3 - >"$work/office.txt" <<'TEXT'
for n in range(12):
    print("Paragraph %d. " % n + "The quick brown fox jumps over the lazy dog. " * 30 + "\n")
TEXT
soffice --headless -env:UserInstallation="file://$work/profile" --convert-to pdf \
  --outdir "$work" "$work/office.txt" >/dev/null 2>&1
cp "$work/office.pdf" "$here/office.pdf"
python3 "$here/inherited.py" "$work/inherited.pdf"
qpdf --deterministic-id --object-streams=generate "$work/inherited.pdf" "$here/qpdf.pdf"

for pdf in "$here"/*.pdf; do
  qpdf --check "$pdf" >/dev/null
  python3 "$here/pages.py" "$pdf" >"${pdf%.pdf}.pages"
done

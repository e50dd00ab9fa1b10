#!/usr/bin/env bash
# Makes small text PDF files as common producers write them, for the tests
# that read the fonts and the text of real pages. Needs the Debian packages
# texlive-latex-base (pdflatex, lualatex), texlive-luatex (fontspec's font
# loader), libreoffice-writer-nogui (soffice), poppler-utils (pdftocairo,
# pdftops), ghostscript (ps2pdf), groff-base, python3-cairo, python3-pikepdf,
# python3-fonttools, fonts-urw-base35, fonts-liberation2, fonts-dejavu-core,
# fonts-noto-cjk and fonts-freefont-ttf. The outputs are committed: the tests
# need none of these tools.
#
#   latex.pdf       pdflatex: Type 1 subsets (FontFile), Computer Modern text
#                   and math down to the 5 and 6 point math italics
#   gs-latex.pdf    latex.pdf through pdftops and ps2pdf: the same fonts as
#                   CFF subsets (FontFile3 /Type1C)
#   gs-urw.pdf      ps2pdf of urw.ps: CFF subsets of the URW base fonts, one
#                   re-encoded to ISO Latin-1, shown by show, ashow, widthshow
#   cairo-cff.pdf   pdftocairo -pdf of gs-urw.pdf: CFF subsets as cairo writes
#   writer.pdf      LibreOffice writer of writer.fodt: Flate-compressed
#                   TrueType subsets (FontFile2), Latin, Greek, Cyrillic and
#                   characters beyond U+FFFF
#   cairo-ttf.pdf   pdftocairo -pdf of writer.pdf: TrueType subsets, simple
#                   and CID-keyed (Identity-H)
#   gs-ttf.pdf      ps2pdf of writer.pdf: TrueType subsets as ghostscript
#                   writes them
#   lualatex.pdf    lualatex of lualatex.tex: Latin Modern OpenType (CFF)
#                   subsets as Identity-H CID-keyed fonts beside Type 1 math
#   groff.pdf       groff -Tps of groff.tr through ps2pdf: Times CFF subsets
#                   without ToUnicode maps, filled and adjusted lines
#   cairo-text.pdf  cairo_text.py: a python3-cairo program's DejaVu Sans and
#                   Noto Sans CJK text
#   text-states.pdf make_text_states.py (pikepdf): a Type 3 font, horizontal
#                   scaling, rise, character and word spacing, and
#                   top-to-bottom text under Identity-V
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed dates: the same inputs give the same files where the tool allows.
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1

(cd "$work" && pdflatex -interaction=batchmode "$here/latex.tex" >/dev/null)
cp "$work/latex.pdf" "$here/latex.pdf"
pdftops "$here/latex.pdf" "$work/latex.ps"
ps2pdf "$work/latex.ps" "$here/gs-latex.pdf"
ps2pdf "$here/urw.ps" "$here/gs-urw.pdf"
pdftocairo -pdf "$here/gs-urw.pdf" "$here/cairo-cff.pdf"

# A private profile: the run neither reads nor changes the user's settings.
soffice -env:UserInstallation="file://$work/profile" --headless \
  --convert-to pdf --outdir "$work" "$here/writer.fodt" >/dev/null 2>&1
cp "$work/writer.pdf" "$here/writer.pdf"
pdftocairo -pdf "$here/writer.pdf" "$here/cairo-ttf.pdf"
ps2pdf "$here/writer.pdf" "$here/gs-ttf.pdf"

(cd "$work" && lualatex -interaction=batchmode "$here/lualatex.tex" >/dev/null)
cp "$work/lualatex.pdf" "$here/lualatex.pdf"
groff -Tps "$here/groff.tr" >"$work/groff.ps"
ps2pdf "$work/groff.ps" "$here/groff.pdf"
python3 "$here/cairo_text.py" "$here/cairo-text.pdf"
python3 "$here/make_text_states.py" "$here/text-states.pdf" 2>/dev/null

for pdf in "$here"/*.pdf; do
  # qpdf --check fails on a file it finds damaged: the fixtures must be sound.
  qpdf --check "$pdf" >/dev/null
done

#!/usr/bin/env bash
# Makes the files of the colour check as Debian's producers write them:
#   latex-colour.pdf  pdflatex of colour.tex (xcolor): black, red, gray, a
#                     blue rule, white on white, neutral and near-white RGB
#   latex-plain.pdf   pdflatex of plain.tex (no xcolor): text, maths, a rule
#   gs-gray.pdf       latex-colour.pdf through ghostscript's pdfwrite with
#                     -sColorConversionStrategy=Gray
#   lo-colour.pdf     LibreOffice writer of lo-colour.fodt: a gray page and a
#                     red page
# Needs texlive-latex-base, texlive-latex-recommended (xcolor), ghostscript and
# libreoffice-writer-nogui. The outputs are committed: the tests need none of
# these tools.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1

for name in colour plain; do
  (cd "$work" && pdflatex -interaction=batchmode "$here/$name.tex" >/dev/null)
  cp "$work/$name.pdf" "$here/latex-$name.pdf"
done
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sColorConversionStrategy=Gray \
  -dProcessColorModel=/DeviceGray -o "$here/gs-gray.pdf" "$here/latex-colour.pdf"
soffice -env:UserInstallation="file://$work/profile" --headless \
  --convert-to pdf --outdir "$work" "$here/lo-colour.fodt" >/dev/null 2>&1
cp "$work/lo-colour.pdf" "$here/lo-colour.pdf"
for pdf in latex-colour latex-plain gs-gray lo-colour; do qpdf --check "$here/$pdf.pdf" >/dev/null; done

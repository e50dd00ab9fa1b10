#!/usr/bin/env bash
# Makes the PDF files of the file-reading tests and their references.
# Needs the Debian packages qpdf, texlive-latex-base (pdflatex),
# poppler-utils (pdftocairo) and python3. The outputs are committed: the
# tests need none of these tools.
#
#   latex.pdf              pdflatex: object streams, cross-reference stream
#   cairo.pdf              pdftocairo -pdf: cross-reference table
#   qdf.pdf                qpdf --qdf: table, uncompressed streams
#   objstm.pdf             qpdf --object-streams=generate: stream
#   linearized.pdf         qpdf --linearize: table
#   linearized-objstm.pdf  qpdf --linearize --object-streams=generate: stream
#   incremental.pdf        cairo.pdf with a revision appended: table, two sections
#   hybrid.pdf             a table whose trailer names a cross-reference stream
# Each FILE.pdf gets FILE.ref, what qpdf reads from it (reference.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Fixed dates and trailer identifier: the same inputs give the same files.
export SOURCE_DATE_EPOCH=1700000000 FORCE_SOURCE_DATE=1
(cd "$work" && pdflatex -interaction=batchmode "$here/fixture.tex" >/dev/null)
cp "$work/fixture.pdf" "$here/latex.pdf"
pdftocairo -pdf "$here/latex.pdf" "$here/cairo.pdf"
qpdf --deterministic-id --qdf "$here/latex.pdf" "$here/qdf.pdf"
qpdf --deterministic-id --object-streams=generate "$here/cairo.pdf" "$here/objstm.pdf"
qpdf --deterministic-id --linearize "$here/cairo.pdf" "$here/linearized.pdf"
qpdf --deterministic-id --linearize --object-streams=generate "$here/latex.pdf" \
  "$here/linearized-objstm.pdf"
python3 "$here/revise.py" incremental "$here/cairo.pdf" "$here/incremental.pdf"
python3 "$here/revise.py" hybrid "$here/hybrid.pdf"

for pdf in "$here"/*.pdf; do
  # qpdf --check fails on a file it finds damaged: the fixtures must be sound.
  qpdf --check "$pdf" >/dev/null
  python3 "$here/reference.py" "$pdf" >"${pdf%.pdf}.ref"
done

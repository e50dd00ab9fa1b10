#!/bin/sh
# Writes hyperref-buttons.bin beside this script: check boxes (one checked) and a
# radio group with a default, made by pdflatex with hyperref. Not named as a
# PDF file, as tests/data/splmrgforms/hyperref.bin is not: the annotation
# model, storing the widgets again, changes how pdftoppm and pdftotext draw
# them, and it gives the radio widgets, which carry no AS, the state Off in
# memory, so the whole-file checks of the annotation and copy tests would
# fail on it.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/form.tex" <<'TEX'
\documentclass{article}
\usepackage[unicode=false]{hyperref}
\pdfinfoomitdate=1 \pdftrailerid{} \pdfsuppressptexinfo=-1
\begin{document}
\begin{Form}
\CheckBox[name=agree,checked=true]{Agree}\par
\CheckBox[name=news]{News}\par
\ChoiceMenu[name=size,radio,default=M]{Size}{S,M,L}
\end{Form}
\end{document}
TEX
(cd "$work" && SOURCE_DATE_EPOCH=0 FORCE_SOURCE_DATE=1 pdflatex -interaction=batchmode form.tex > /dev/null)
cp "$work/form.pdf" "$here/hyperref-buttons.bin"

#!/bin/sh
# Writes hyperref.pdf beside this script: check boxes (one checked) and a
# radio group with a default, made by pdflatex with hyperref.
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
cp "$work/form.pdf" "$here/hyperref.pdf"

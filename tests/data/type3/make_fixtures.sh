#!/bin/sh
# Makes the Type 3 fixtures: latex-pk.pdf, the bitmap glyphs of TeX's pk
# fonts (latex, dvips -Ppk, ps2pdf), and type3.pdf (make_type3.py).
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
printf '%s\n' '\documentclass{article}\pagestyle{empty}\begin{document}Type three: gjq,.\end{document}' >"$work/pk.tex"
(cd "$work" && latex -interaction=batchmode pk.tex >/dev/null && dvips -Ppk -q pk.dvi -o pk.ps && ps2pdf pk.ps pk.pdf)
cp "$work/pk.pdf" latex-pk.pdf
rm -rf "$work"
/usr/bin/python3 make_type3.py

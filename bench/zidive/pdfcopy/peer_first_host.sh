#!/bin/sh
# What the first host of the C interface does, done by the peers: qpdf copies
# every page of IN, mutool create makes the new page with the same font file,
# images and placements, and qpdf appends it.
# usage: peer_first_host.sh IN OUT JPEG PNG
set -e
in=$1 out=$2 jpeg=$3 png=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qpdf --empty --pages "$in" 1-z -- "$work/copied.pdf"
cat > "$work/page.txt" <<PAGE
%%MediaBox 0 0 595 841
%%Font F0 $(fc-match -f '%{file}' 'DejaVu Sans')
%%Image X1 $jpeg
%%Image X2 $png
BT /F0 14 Tf 72 770 Td (The first host of the C interface) Tj 0 -16.8 Td (copied every page before this one) Tj
0 -16.8 Td (and added a JPEG and a PNG image.) Tj ET
q 300 0 0 300 72 400 cm /X1 Do Q
q 300 0 0 300 72 72 cm /X2 Do Q
PAGE
mutool create -o "$work/page.pdf" "$work/page.txt"
qpdf --empty --pages "$work/copied.pdf" "$work/page.pdf" -- "$out"

#!/bin/sh
# Makes the fax fixtures of the CCITT filter tests with independent coders
# (netpbm and libtiff-tools), so that the tests need neither at run time.
#
#   text.pbm   the image: text on white, a black margin on the left and top,
#              159 columns (not a multiple of 8) and 31 rows
#   mh.g3      pbmtog3: one-dimensional rows, each after an EOL, then RTC
#   g3-1d.bin  tiffcp -c g3: the strip of a one-dimensional Group 3 TIFF
#   g3-2d.bin  tiffcp -c g3:2d: the strip with tag bits and mixed rows
#   g4.bin     tiffcp -c g4: the Group 4 strip
#
# The TIFFs are written min-is-white, so the fax white runs are the image's
# white pixels and the decoded rows (BlackIs1) equal the PBM rows.
# Debian packages it needs: netpbm libtiff-tools (apt-get install netpbm libtiff-tools).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pbmtext "Fax 2D, G4 & MH: 0123" | pnmpad -black -left 5 -top 2 | pnmpad -white -right 2 > text.pbm
pbmtog3 -nofixedwidth text.pbm > mh.g3
pnmtotiff -miniswhite text.pbm > "$work/plain.tif"

# Copies the single strip of a TIFF, found through tiffinfo's strip list.
extract_strip() {
    tiffcp -c "$1" -r 100000 "$work/plain.tif" "$work/coded.tif"
    set -- $(tiffinfo -s "$work/coded.tif" | sed -n 's/^ *0: \[ *\([0-9]*\), *\([0-9]*\)\]$/\1 \2/p') "$2"
    dd if="$work/coded.tif" of="$3" bs=1 skip="$1" count="$2" status=none
}

extract_strip g3 g3-1d.bin
extract_strip g3:2d g3-2d.bin
extract_strip g4 g4.bin

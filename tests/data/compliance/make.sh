#!/usr/bin/env bash
# Makes the files of the conformance tests. Needs the Debian packages
# ghostscript and libimage-exiftool-perl (exiftool). The outputs are
# committed: the tests need neither tool.
#
#   gs-pdfa1.pdf gs-pdfa2.pdf gs-pdfa3.pdf   gs -dPDFA=1|2|3 (conformance B)
#   plain-1.4.pdf plain-1.7.pdf plain-2.0.pdf  gs, no PDF/A identification
#   pdfaid-2U.pdf    plain-1.4.pdf given part 2, conformance U
#   pdfaid-1U.pdf    plain-1.4.pdf given part 1, conformance U (no such level)
#   pdfaid-2b.pdf    plain-1.4.pdf given part 2, conformance b (lower case)
#   pdfaid-1B-1.7.pdf  plain-1.7.pdf given part 1, conformance B
#
# This exiftool only reads the pdfaid properties; pdfaid.config makes them
# writable as the group XMP-pdfaidw (same namespace, same property names).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000

printf '%%!PS\n/Helvetica findfont 12 scalefont setfont 72 720 moveto (Conformance) show showpage\n' \
  >"$work/page.ps"
gs_pdf() {
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "$@" "$work/page.ps"
}
for part in 1 2 3; do
  gs_pdf -dPDFA=$part -dPDFACompatibilityPolicy=1 -sColorConversionStrategy=RGB -o "$here/gs-pdfa$part.pdf"
done
for version in 1.4 1.7 2.0; do
  gs_pdf -dCompatibilityLevel=$version -o "$here/plain-$version.pdf"
done
pdfaid() {  # source part conformance output
  exiftool -config "$here/pdfaid.config" -q -o "$work/out.pdf" \
    -XMP-pdfaidw:Part="$2" -XMP-pdfaidw:Conformance="$3" "$here/$1"
  mv "$work/out.pdf" "$here/$4"
}
pdfaid plain-1.4.pdf 2 U pdfaid-2U.pdf
pdfaid plain-1.4.pdf 1 U pdfaid-1U.pdf
pdfaid plain-1.4.pdf 2 b pdfaid-2b.pdf
pdfaid plain-1.7.pdf 1 B pdfaid-1B-1.7.pdf

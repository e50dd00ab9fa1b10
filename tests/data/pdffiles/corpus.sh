#!/usr/bin/env bash
# Compares the library's reading of a larger set of real PDF files with
# qpdf's: the manuals of the Debian package texlive-latex-base-doc (about 270
# files, 100 MB; needs qpdf and python3 too). Each manual gets its reference
# (reference.py) in FOLDER, then the test binary compares every object.
#
# Usage: corpus.sh TEST_BINARY [FOLDER]   e.g. build/asan/tests/zidive_tests
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tests=$1
folder=${2:-$(mktemp -d)}
mkdir -p "$folder"

dpkg -L texlive-latex-base-doc | grep '\.pdf$' | while read -r pdf; do
  name=${pdf#/usr/share/doc/}
  name=${name//\//_}
  ln -sf "$pdf" "$folder/$name"
done
# A file qpdf cannot read gets no reference and is not compared.
find "$folder" -name '*.pdf' -print0 | xargs -0 -P 4 -I{} sh -c \
  'ref="${1%.pdf}.ref"; [ -s "$ref" ] || python3 "$2/reference.py" "$1" >"$ref" 2>/dev/null || rm -f "$ref"' \
  _ {} "$here"
echo "$(find "$folder" -name '*.ref' | wc -l) references in $folder"
CVRN_PDF_CORPUS=$folder "$tests" --gtest_filter='PdfFilesTest.LargerSet*'

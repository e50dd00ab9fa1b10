#!/bin/sh
# Writes the seeds of the c_api_structure fuzz target: the tagged files of
# the tests, the structure check's trees of every shape of kids
# (tests/native/check_structure.py) and the tagged document c_api_structure
# builds. Needs python3-pikepdf, fonts-dejavu-core and a built
# c_api_structure (its path the first argument).
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_structure"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_structure.py" list "$data" "$work"
"$1" build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$out/built.pdf"
for name in made-shapes made-empty made-not-a-root; do
  cp "$work/$name.pdf" "$out/$name.pdf"
done
for file in cvrn/tagged-pages cvrn/tagged-writer pdfcopy/struct splmrg/tagged splmrg/tagged2; do
  cp "$data/$file.pdf" "$out/$(echo "$file" | tr / -).pdf"
done

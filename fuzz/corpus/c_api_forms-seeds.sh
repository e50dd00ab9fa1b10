#!/bin/sh
# Writes the seeds of the c_api_forms fuzz target: the forms of the tests,
# the form check's made trees (tests/native/check_forms.py: nested sub forms
# of every kind, a Kids cycle, a looping Parent chain) and the forms
# c_api_forms builds and copies. Needs python3-pikepdf and a built
# c_api_forms (its path the first argument).
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_forms"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_forms.py" make "$work"
for name in nested kids-cycle parent-loop; do
  cp "$work/$name.pdf" "$out/made-$name.pdf"
done
"$1" build "$data/pdfcopy/rotated.pdf" "$out/built.pdf" "$work/plain.pdf"
"$1" copy "$data/splmrgforms/form.pdf" "$out/copied.pdf"
for file in splmrgforms/form splmrgforms/clash splmrgforms/dr_a doctraverse/resources; do
  cp "$data/$file.pdf" "$out/$(echo "$file" | tr / -).pdf"
done

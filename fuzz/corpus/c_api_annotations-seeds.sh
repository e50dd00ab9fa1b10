#!/bin/sh
# Writes the seeds of the c_api_annotations fuzz target: the annotation
# model's fixtures (tests/data/annotation/annots.py), the split/merge file of
# annotations and each page of the annotation check's pages of every subtype
# (tests/native/check_annotations.py), turned by 0, 90, 180 and 270 degrees.
# Needs python3-pikepdf and qpdf.
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/c_api_annotations"
/usr/bin/python3 "$data/annotation/annots.py" make "$work"
/usr/bin/python3 "$here/../../tests/native/check_annotations.py" make "$work"
cp "$work/fixtures.pdf" "$here/c_api_annotations/model-fixtures.pdf"
cp "$work/markup.pdf" "$here/c_api_annotations/model-markup.pdf"
cp "$data/splmrg/annots.pdf" "$here/c_api_annotations/splmrg-annots.pdf"
for page in 1 2 3 4; do
  qpdf --static-id "$work/kinds.pdf" --pages . "$page" -- "$here/c_api_annotations/kinds-page-$page.pdf"
done

#!/bin/sh
# Writes the seeds of the c_api_extract fuzz target: small documents of the
# tests with forms, transparency groups, patterns, images, Type 3 text and
# optional content, and the extraction check's fixtures
# (tests/native/check_extract.py). Needs python3-pikepdf.
set -e
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/data"
out="$here/c_api_extract"
mkdir -p "$out"
for file in extractor/forms.pdf extractor/tiling.pdf pdfdoc/content.pdf pdfdoc/patterns.pdf type3/type3.pdf \
    elements/elements.pdf optionalcontent/order.pdf; do
  cp "$data/$file" "$out/$(echo "$file" | tr / -)"
done
/usr/bin/python3 "$here/../../tests/native/check_extract.py" fixtures "$out"

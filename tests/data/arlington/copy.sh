#!/usr/bin/env bash
# Copies from the PDF Association's model in TSV form (Apache License 2.0,
# LICENSE beside this script) the files of the object kinds that the typed
# schema's cross-check in tests/zidive/pdfcopy/pdfcontext_test.cpp names, and
# the license.
#
# Usage: copy.sh MODEL_DIR (the folder holding LICENSE and tsv/latest)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
model=$1
test=$here/../../zidive/pdfcopy/pdfcontext_test.cpp
# The names in the cross-check's table of context kinds.
names=$(sed -n '/^const std::map<std::string, TKind>& ContextKinds()/,/^TKind KindOf/p' "$test" |
  grep -o '"[A-Z0-9][A-Za-z0-9_]*"' | tr -d '"' | sort -u)
rm -f "$here"/*.tsv
for name in $names; do cp "$model/tsv/latest/$name.tsv" "$here/"; done
cp "$model/LICENSE" "$here/"

#!/bin/sh
# Writes the seeds of the c_api_forms fuzz target that hold a field of every
# kind with values: the pikepdf-made form of tests/native/check_fields.py and
# the page c_api_fields builds. Needs python3-pikepdf and a built
# c_api_fields (its path the first argument).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_forms"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_fields.py" make "$work"
cp "$work/kinds.pdf" "$out/fields-kinds.pdf"
"$1" build "$out/fields-built.pdf"

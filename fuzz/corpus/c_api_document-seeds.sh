#!/bin/sh
# Writes the seeds of the c_api_document fuzz target: the document check's
# fixtures (tests/native/check_document.py: plain, associated, page-associated
# and attached files in PDF 2.0 and PDF/A-3b, and a file that opens at a named
# destination), the optional-content fixtures (tests/data/optionalcontent),
# a linearized copy of one and an encrypted one (qpdf). Needs python3-pikepdf
# and qpdf.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_document"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_document.py" make "$work"
for name in files pdfa3 named-open; do
  cp "$work/$name.pdf" "$out/$name.pdf"
done
cp "$here/../../tests/data/optionalcontent/order.pdf" "$out/groups-order.pdf"
cp "$here/../../tests/data/optionalcontent/baseoff.pdf" "$out/groups-baseoff.pdf"
qpdf --linearize "$work/files.pdf" "$out/files-linearized.pdf"
qpdf --encrypt "" owner 256 --print=none --modify=none -- "$work/files.pdf" "$out/files-encrypted.pdf"

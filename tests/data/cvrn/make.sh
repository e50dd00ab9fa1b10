#!/usr/bin/env bash
# Makes the tagged files of the structure reading tests. Needs the Debian
# packages libreoffice-writer-nogui (soffice) and python3-pikepdf. The
# outputs are committed: the tests need neither tool.
#
#   tagged-writer.pdf  LibreOffice writer of tagged-writer.fodt, exported as
#                      tagged PDF: a heading, a paragraph with a link element
#                      among its identifiers, a list, a table and a line with
#                      umlauts
#   tagged-pages.pdf   make_tagged.py (pikepdf): hand-made kids, role maps
#                      and untagged pages between tagged ones
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1700000000

# A private profile: the run neither reads nor changes the user's settings.
soffice -env:UserInstallation="file://$work/profile" --headless \
  --convert-to 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}' \
  --outdir "$work" "$here/tagged-writer.fodt" >/dev/null 2>&1
cp "$work/tagged-writer.pdf" "$here/tagged-writer.pdf"
/usr/bin/python3 "$here/make_tagged.py"

#!/bin/sh
# Makes the seeds of xmppacket_fuzzer from the packet fixtures of the tests:
# each packet read tolerantly with its encoding detected (first byte 0) and
# strictly (first byte 1), and a UTF-16LE copy with byte-order mark and a
# UTF-32BE copy without, both made by iconv (Debian package libc-bin).
set -e
cd "$(dirname "$0")"
data=../../../tests/data
for packet in "$data"/rdf/packets/*.xmp "$data"/xml/tree/gs-pdfa2.xmp "$data"/xml/tree/hand-written.xmp; do
  name=$(basename "$packet" .xmp)
  { printf '\000'; cat "$packet"; } > "$name-0"
  { printf '\001'; cat "$packet"; } > "$name-1"
done
{ printf '\000\377\376'; iconv -f UTF-8 -t UTF-16LE "$data"/rdf/packets/source-rich.xmp; } > source-rich-utf16le
{ printf '\000'; iconv -f UTF-8 -t UTF-32BE "$data"/rdf/packets/exiftool-tags.xmp; } > exiftool-tags-utf32be

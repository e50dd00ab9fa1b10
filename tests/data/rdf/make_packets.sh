#!/usr/bin/env bash
# Writes the RDF/XML packets that other programs made and the reference
# graph of every packet the reader is compared with:
#   packets/exempi-*.xmp    exempi (Debian package exempi) rewriting a packet
#   packets/exiftool-*.xmp  exiftool (Debian package libimage-exiftool-perl)
#                           writing tags, into a new packet or into a copy of
#                           source-rich.xmp (-m: exiftool drops what it
#                           cannot hold, such as xml:lang on a structure)
#   packets/<packet>.nt     the packet's graph as rapper (Debian package
#                           raptor2-utils) reads it, in N-Triples, against the
#                           base http://example.invalid/packet; also for the
#                           XML fixture ../xml/tree/gs-pdfa2.xmp
# source-*.xmp are written by hand. A packet rapper reads with an error or a
# warning stops the script: the references are valid RDF/XML only.
# Run: bash make_packets.sh
set -euo pipefail
cd "$(dirname "$0")/packets"
base=http://example.invalid/packet
gs=../../xml/tree/gs-pdfa2.xmp

# exempi prints a title line before the packet.
exempi_rewrite() { exempi -X -x -p "$1" | tail -n +2 > "$2"; }
exempi_rewrite "$gs" exempi-gs-pdfa2.xmp
exempi_rewrite source-rich.xmp exempi-rich.xmp

rm -f exiftool-tags.xmp exiftool-rich.xmp
exiftool -q -XMP-dc:Title="Ein Titel" -XMP-dc:Title-de="Titel" -XMP-dc:Creator="A" -XMP-dc:Creator="B & C" \
  -XMP-dc:Subject="kw1" -XMP-xmpMM:History+="{Action=saved,When=2020:01:02 03:04:05,Changed=/metadata}" \
  -XMP-iptcCore:CreatorContactInfo="{CiAdrCity=Berlin,CiEmailWork=a@b.invalid}" -XMP-xmp:Rating=3 \
  -XMP-pdf:Producer="P <x> \"q\"" -XMP-xmpRights:Marked=True exiftool-tags.xmp
# Without xmp:Identifier: exiftool writes its rdf:value qualifier as a second
# node element inside rdf:li, which is no RDF/XML.
without_qualifier=$(mktemp --suffix=.xmp)
trap 'rm -f "$without_qualifier"' EXIT
sed '/<xmp:Identifier>/,/<\/xmp:Identifier>/d' source-rich.xmp > "$without_qualifier"
exiftool -q -m -XMP-dc:Rights="(c) 2026" -XMP-xmp:Label="label" -o exiftool-rich.xmp "$without_qualifier"

for packet in *.xmp "$gs"; do
  rapper -q -i rdfxml -o ntriples -f scanForRDF "$packet" "$base" > "$(basename "$packet").nt"
done

#!/bin/sh
# Adds the JPEG 2000, JBIG2 and HEIF seeds of the imagecodec fuzz target:
# code streams and JP2 files of opj_compress (libopenjp2-tools) as
# tests/data/codecs/make-jpx.py makes them, the JBIG2 files of the jbig2file
# target's seeds (written with the library's own JBIG2 encoder), and HEIF
# files of heif-enc (libheif-examples) as tests/data/codecs/make-heif.sh
# makes them. Needs python3-pil and the tools named.
set -e
here=$(cd "$(dirname "$0")" && pwd)
codecs="$here/../../tests/data/codecs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$codecs/make-jpx.py" "$work/jpx" >/dev/null
sh "$codecs/make-heif.sh" "$work/heif" >/dev/null
for name in bilevel.j2k indices.j2k ycc.j2k palette.jp2 graya.jp2 subsampled.jp2 rgba.jp2; do
  cp "$work/jpx/$name" "$here/imagecodec/$name"
done
for name in gray.heic alpha.heic; do
  cp "$work/heif/$name" "$here/imagecodec/$name"
done
for file in "$here"/jbig2file/*.jb2; do
  cp "$file" "$here/imagecodec/"
done

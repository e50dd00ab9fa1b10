#!/usr/bin/env bash
# Makes the encrypted PDF files of the decryption tests and their references:
# what qpdf reads from each with the user password (../reference.py). Needs
# the Debian packages qpdf and python3; the outputs are committed, so the
# tests need neither. Every file has the user password "user" (rc4-40.pdf:
# none) and the owner password "owner".
#
#   rc4-40.pdf           40-bit RC4 (V 1, R 2), from ../cairo.pdf (table)
#   rc4-128.pdf          128-bit RC4 (V 2, R 3), from ../latex.pdf (object streams)
#   rc4-128-clear.pdf    128-bit RC4 crypt filter (V 4, R 4), metadata in clear
#   aes-128.pdf          AES-128 (V 4, R 4), from ../latex.pdf
#   aes-128-objstm.pdf   AES-128, object streams generated, metadata in clear
#   aes-256.pdf          AES-256 (V 5, R 6), from ../cairo.pdf
#   aes-256-objstm.pdf   AES-256, object streams generated, metadata in clear
#   aes-256-r5.pdf       AES-256 of the withdrawn revision 5, from ../cairo.pdf
#
# The files "metadata in clear" are made from a small file written here with
# an XMP metadata stream and text strings of both kinds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/metadata.pdf" <<'PY'
import sys
meta = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>'
        b'<x:xmpmeta xmlns:x="adobe:ns:meta/"></x:xmpmeta><?xpacket end="w"?>')
content = b"BT /F1 12 Tf 10 10 Td (Encrypted) Tj ET"
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R"
    b" /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
    b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n" % len(meta) + meta + b"\nendstream",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    b"<< /Title (Caf\xe9 \\(plain\\)) /Subject <FEFF00430061006600E9> /Keywords (\x00\x01\xff) >>",
]
out = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
out += (b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n"
        % (len(objects) + 1, xref))
open(sys.argv[1], "wb").write(out)
PY

encrypt() {  # output input user-password bits [encryption options...] [-- other options...]
  local output=$1 input=$2 user=$3 bits=$4
  shift 4
  local options=()
  while [[ $# -gt 0 && $1 != -- ]]; do
    options+=("$1")
    shift
  done
  [[ $# -gt 0 ]] && shift
  qpdf --static-id --allow-weak-crypto "$@" --encrypt "$user" owner "$bits" "${options[@]}" -- "$input" \
    "$here/$output"
}
encrypt rc4-40.pdf "$here/../cairo.pdf" "" 40
encrypt rc4-128.pdf "$here/../latex.pdf" user 128 --use-aes=n
encrypt rc4-128-clear.pdf "$work/metadata.pdf" user 128 --use-aes=n --cleartext-metadata
encrypt aes-128.pdf "$here/../latex.pdf" user 128 --use-aes=y
encrypt aes-128-objstm.pdf "$work/metadata.pdf" user 128 --use-aes=y --cleartext-metadata \
  -- --object-streams=generate
encrypt aes-256.pdf "$here/../cairo.pdf" user 256
encrypt aes-256-objstm.pdf "$work/metadata.pdf" user 256 --cleartext-metadata -- --object-streams=generate
encrypt aes-256-r5.pdf "$here/../cairo.pdf" user 256 --force-R5

for pdf in "$here"/*.pdf; do
  user=user
  [[ $(basename "$pdf") == rc4-40.pdf ]] && user=
  qpdf --password="$user" --check "$pdf" >/dev/null
  python3 "$here/../reference.py" "$pdf" "$user" >"${pdf%.pdf}.ref"
done

# The fuzz target of the decrypting reader starts from the same files.
corpus="$here/../../../../fuzz/corpus/pdfsecurity"
mkdir -p "$corpus"
for pdf in "$here"/*.pdf; do
  cp "$pdf" "$corpus/$(basename "${pdf%.pdf}")"
done

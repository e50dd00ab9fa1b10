#!/usr/bin/env bash
# Makes xref_stream.pdf, a PDF whose cross-reference stream was written by qpdf
# (Flate with PNG predictor 12), and xref_stream.txt, the entries qpdf lists for
# it. Needs python3 and qpdf; run it from any folder.
# Debian packages it needs: qpdf python3 (apt-get install qpdf python3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/plain.pdf" <<'PY'
import sys
bodies = [b"<< /Type /Catalog /Pages 2 0 R >>",
          b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"]
content = b"BT /F1 12 Tf 20 100 Td (Hi) Tj ET"
bodies.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
out = bytearray(b"%PDF-1.5\n")
offsets = []
for number, body in enumerate(bodies, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY

qpdf --object-streams=generate --static-id "$work/plain.pdf" "$here/xref_stream.pdf"
qpdf --show-xref "$here/xref_stream.pdf" > "$here/xref_stream.txt"

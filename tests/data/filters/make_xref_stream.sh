#!/usr/bin/env bash
# Makes xref_stream.pdf, a PDF whose cross-reference stream was written by qpdf
# (Flate with PNG predictor 12), and xref_stream.txt, the entries qpdf lists for
# it. Needs python3 and qpdf; run it from any folder.
# Debian packages it needs: qpdf python3 (apt-get install qpdf python3).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/plain.pdf" "$here/.." <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from pdfwriter import write_pdf
bodies = [b"<< /Type /Catalog /Pages 2 0 R >>",
          b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"]
content = b"BT /F1 12 Tf 20 100 Td (Hi) Tj ET"
bodies.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
write_pdf(sys.argv[1], bodies)
PY

qpdf --object-streams=generate --static-id "$work/plain.pdf" "$here/xref_stream.pdf"
qpdf --show-xref "$here/xref_stream.pdf" > "$here/xref_stream.txt"

#!/usr/bin/env python3
"""Writes the two fixtures that no Debian tool writes (needs python3 and qpdf).

revise.py incremental IN OUT
    IN with one revision appended: the catalog written again with one more
    entry, a new document information dictionary, and a cross-reference
    table of two subsections whose trailer points back with Prev.
revise.py hybrid OUT
    A one-page file whose cross-reference table lists the objects stored at
    byte positions and whose trailer names, with XRefStm, a cross-reference
    stream that lists the objects held in an object stream.
"""

import re
import subprocess
import sys


def last(pattern, data):
    return re.findall(pattern, data)[-1]


def table_entry(offset):
    return b"%010d 00000 n\r\n" % offset


def incremental(source, target):
    with open(source, "rb") as f:
        data = f.read()
    previous = int(last(rb"startxref\s+(\d+)", data))
    trailer = data[data.rindex(b"trailer"):]
    root = int(last(rb"/Root\s+(\d+)\s+0\s+R", trailer))
    size = int(last(rb"/Size\s+(\d+)", trailer))
    catalog = subprocess.run(["qpdf", f"--show-object={root}", source], capture_output=True,
                             check=True).stdout.strip()
    catalog = catalog[:-2] + b"/PageMode /UseNone >>"
    info = b"<< /Title (Revised \\(2\\)) /Keywords <feff00e9> >>"

    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for number, body in ((root, catalog), (size, info)):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n%d 1\n%s%d 1\n%s" % (root, table_entry(offsets[root]), size,
                                        table_entry(offsets[size]))
    out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R /Prev %d >>\n" % (
        size + 1, root, size, previous)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    with open(target, "wb") as f:
        f.write(out)


def hybrid(target):
    contents = b"BT /F1 12 Tf 20 50 Td (hybrid) Tj ET"
    packed = [
        (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
        (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
            b" /Resources << /Font << /F1 6 0 R >> >> >>"),
        (6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
    ]
    header = b""
    body = b""
    for number, text in packed:
        header += b"%d %d " % (number, len(body))
        body += text + b"\n"
    stored = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        4: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(contents), contents),
        5: b"<< /Type /ObjStm /N %d /First %d /Length %d >>\nstream\n%s%s\nendstream" % (
            len(packed), len(header), len(header) + len(body), header, body),
    }
    # Entries of the cross-reference stream: type 2, object stream 5, index.
    rows = b"".join(bytes([2, 0, 5, index]) for index in range(len(packed)))
    stored[7] = b"<< /Type /XRef /Size 8 /Index [2 2 6 1] /W [1 2 1] /Length %d >>\n" \
                b"stream\n%s\nendstream" % (len(rows), rows)

    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number, text in stored.items():
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, text)
    xref = len(out)
    out += b"xref\n0 2\n0000000000 65535 f\r\n" + table_entry(offsets[1])
    out += b"4 2\n" + table_entry(offsets[4]) + table_entry(offsets[5])
    out += b"7 1\n" + table_entry(offsets[7])
    out += b"trailer\n<< /Size 8 /Root 1 0 R /XRefStm %d >>\n" % offsets[7]
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if sys.argv[1] == "incremental":
        incremental(sys.argv[2], sys.argv[3])
    else:
        hybrid(sys.argv[2])

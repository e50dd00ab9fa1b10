#!/usr/bin/env python3
"""Writes the files of the incremental-update tests (needs python3 and qpdf).
The outputs are committed, so the tests need neither.

    plain.pdf           a one-page file whose catalog refers to a dictionary (5)
    plain-objstm.pdf    the same behind a cross-reference stream, its small
                        objects in an object stream (qpdf)
    prefixed.pdf        plain.pdf behind 600 bytes that come before "%PDF"
    no-eof.pdf          plain.pdf without its "%%EOF" line
    trailer-keys.pdf    plain.pdf whose trailer has an entry of its own
    trailer-keys-objstm.pdf  the same behind a cross-reference stream (qpdf)
    signed-odd.pdf      a signature dictionary whose Contents placeholder has
                        an odd number of digits
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = b"BT /F1 12 Tf 20 50 Td (update) Tj ET"
BODIES = [
    b"<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
    b"<< /Length %d >>\nstream\n%s\nendstream" % (len(CONTENT), CONTENT),
    b"<< /Note (to be freed) >>",
]


def path(name):
    return os.path.join(HERE, name)


def read(name):
    with open(path(name), "rb") as f:
        return f.read()


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def qpdf_objstm(source, target):
    subprocess.run(["qpdf", "--object-streams=generate", path(source), path(target)], check=True)


def main():
    write_pdf(path("plain.pdf"), BODIES)
    plain = read("plain.pdf")
    qpdf_objstm("plain.pdf", "plain-objstm.pdf")

    prefix = b"%" + b"x" * 598 + b"\n"
    assert len(prefix) == 600
    write("prefixed.pdf", prefix + plain)

    assert plain.endswith(b"%%EOF\n")
    write("no-eof.pdf", plain[:-len(b"%%EOF\n")])

    size = b"/Size %d /Root 1 0 R" % (len(BODIES) + 1)
    write("trailer-keys.pdf", plain.replace(size, size + b" /Custom (kept)"))
    qpdf_objstm("trailer-keys.pdf", "trailer-keys-objstm.pdf")

    signature = (b"<< /Type /Sig /ByteRange [0 2147483647 2147483647 2147483647] "
                 b"/Contents <000000000> >>")
    write_pdf(path("signed-odd.pdf"),
              [b"<< /Type /Catalog /Pages 2 0 R /Sig 3 0 R >>",
               b"<< /Type /Pages /Kids [] /Count 0 >>", signature])


if __name__ == "__main__":
    main()

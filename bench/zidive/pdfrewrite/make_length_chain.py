#!/usr/bin/env python3
"""Writes a PDF of streams whose lengths each name the next stream.

Usage: make_length_chain.py OUT.pdf STREAMS   (needs python3 only)

Objects 3 to STREAMS + 2 are streams of five bytes whose /Length is a
reference to the stream after them; the last refers to an integer. A reader
that resolves each length finds a stream where a number should be, so it
must find every stream's data by its end, without resolving the chain below
it again for each. The streams hang from the catalog's Chain array so that
tools which write only what the catalog reaches keep them all. A
cross-reference table closes the file.
"""

import sys


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    last = count + 3
    body = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}

    def add(number, text):
        offsets[number] = len(body)
        body.extend(b"%d 0 obj\n" % number + text + b"\nendobj\n")

    chain = b" ".join(b"%d 0 R" % number for number in range(3, last))
    add(1, b"<</Type/Catalog/Pages 2 0 R/Chain[" + chain + b"]>>")
    add(2, b"<</Type/Pages/Kids[]/Count 0>>")
    for number in range(3, last):
        add(number, b"<</Length %d 0 R>>\nstream\ndata\nendstream" % (number + 1))
    add(last, b"5")
    xref = len(body)
    body.extend(b"xref\n0 %d\n0000000000 65535 f\r\n" % (last + 1))
    for number in range(1, last + 1):
        body.extend(b"%010d 00000 n\r\n" % offsets[number])
    body.extend(b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (last + 1, xref))
    with open(out, "wb") as file:
        file.write(body)


if __name__ == "__main__":
    main()

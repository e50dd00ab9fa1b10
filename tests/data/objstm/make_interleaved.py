#!/usr/bin/env python3
"""Writes a PDF whose small objects are spread over interleaved object streams.

Usage: make_interleaved.py OUT.pdf OBJECTS STREAMS   (needs python3 only)

Objects 1 (catalog) and 2 (an empty page tree) are stored directly; objects
3 to OBJECTS + 2 are small dictionaries, object n held by stream n % STREAMS,
so that reading them in number order visits every stream in turn. The
dictionaries form a binary tree under the catalog's Leaves entry (object n
has the Kids 2n - 2 and 2n - 1, those that exist), so that tools which
write only what the catalog reaches keep them all, and walk them no deeper
than the tree's height. A cross-reference stream closes the file.
Check it with `qpdf --check OUT.pdf`.
"""

import sys
import zlib


def main():
    out, count, streams = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    first_stream = count + 3
    members = {s: [] for s in range(streams)}
    for number in range(3, count + 3):
        members[number % streams].append(number)

    body = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}

    def add(number, text):
        offsets[number] = len(body)
        body.extend(b"%d 0 obj\n" % number + text + b"\nendobj\n")

    add(1, b"<</Type/Catalog/Pages 2 0 R/Leaves 3 0 R>>")
    add(2, b"<</Type/Pages/Kids[]/Count 0>>")
    place = {}
    for s in range(streams):
        texts, pairs, position = [], [], 0
        for index, number in enumerate(members[s]):
            kids = b" ".join(b"%d 0 R" % kid for kid in (2 * number - 2, 2 * number - 1) if kid < count + 3)
            text = b"<</Kind/Leaf/Number %d/Kids[%s]/Label(object %d)>>\n" % (number, kids, number)
            pairs.append(b"%d %d" % (number, position))
            texts.append(text)
            position += len(text)
            place[number] = (first_stream + s, index)
        header = b" ".join(pairs) + b"\n"
        data = zlib.compress(header + b"".join(texts))
        add(first_stream + s, b"<</Type/ObjStm/N %d/First %d/Filter/FlateDecode/Length %d>>\nstream\n"
            % (len(members[s]), len(header), len(data)) + data + b"\nendstream")

    xref_number = first_stream + streams
    size = xref_number + 1
    rows = bytearray()
    start = len(body)
    for number in range(size):
        if number == 0:
            rows += bytes([0]) + (0).to_bytes(4, "big") + (65535).to_bytes(2, "big")
        elif number in place:
            stream, index = place[number]
            rows += bytes([2]) + stream.to_bytes(4, "big") + index.to_bytes(2, "big")
        else:
            offset = start if number == xref_number else offsets[number]
            rows += bytes([1]) + offset.to_bytes(4, "big") + (0).to_bytes(2, "big")
    data = zlib.compress(bytes(rows))
    add(xref_number, b"<</Type/XRef/Size %d/W[1 4 2]/Root 1 0 R/Filter/FlateDecode/Length %d>>\nstream\n"
        % (size, len(data)) + data + b"\nendstream")
    body.extend(b"startxref\n%d\n%%%%EOF\n" % start)
    with open(out, "wb") as file:
        file.write(body)


if __name__ == "__main__":
    main()

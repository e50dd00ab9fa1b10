#!/usr/bin/python3
"""Assembles a JBIG2 file from embedded JBIG2 streams, one page each, as a PDF
JBIG2Decode stream holds them (segments without file header; the tests write
them with the library's JBIG2 encode filter, Debian having no JBIG2 encoder).

  make-jb2.py sequential|random-access OUT PAGE...

The segments of each stream keep their order; they are numbered on from the
segments of the pages before (referred-to segments with them), and their
page association becomes the page's number in the file, counted from 1
(global segments, associated with page 0, stay global). The file header
states the page count; the file ends with an end-of-file segment. In the
sequential organisation each segment header is followed by its data; in the
random-access organisation every header comes first, then the data in the
same order.
"""
import struct
import sys

FILE_ID = b"\x97\x4a\x42\x32\x0d\x0a\x1a\x0a"
END_OF_FILE = 51


def number_size(number):
    return 1 if number <= 256 else 2 if number <= 65536 else 4


def read_segments(stream):
    """(number, flags, retention bits, referred numbers, page, data) of each
    segment of an embedded stream."""
    segments, at = [], 0
    while at < len(stream):
        number, flags = struct.unpack_from(">IB", stream, at)
        at += 5
        count = stream[at] >> 5
        if count == 7:
            count = struct.unpack_from(">I", stream, at)[0] & 0x1FFFFFFF
            retention = stream[at + 4:at + 4 + (count + 8) // 8]
            at += 4 + (count + 8) // 8
        else:
            retention = bytes([stream[at] & 0x1F])
            at += 1
        size = number_size(number)
        referred = [int.from_bytes(stream[at + i * size:at + (i + 1) * size], "big") for i in range(count)]
        at += count * size
        page_size = 4 if flags & 0x40 else 1
        page = int.from_bytes(stream[at:at + page_size], "big")
        at += page_size
        (length,) = struct.unpack_from(">I", stream, at)
        at += 4
        if length == 0xFFFFFFFF:
            sys.exit("segments of open length are not assembled")
        segments.append((number, flags, retention, referred, page, stream[at:at + length]))
        at += length
    return segments


def segment_header(number, flags, retention, referred, page, length):
    long_page = page > 255
    flags = (flags & ~0x40) | (0x40 if long_page else 0)
    out = struct.pack(">IB", number, flags)
    if len(referred) <= 4:
        out += bytes([len(referred) << 5 | (retention[0] & 0x1F)])
    else:
        out += struct.pack(">I", 0xE0000000 | len(referred)) + retention
    size = number_size(number)
    for value in referred:
        out += value.to_bytes(size, "big")
    out += page.to_bytes(4 if long_page else 1, "big")
    return out + struct.pack(">I", length)


def assemble(organisation, streams):
    headers, bodies, next_number = [], [], 0
    for page_number, stream in enumerate(streams, 1):
        segments = read_segments(stream)
        renumber = {number: next_number + i for i, (number, *_rest) in enumerate(segments)}
        for number, flags, retention, referred, page, data in segments:
            headers.append(segment_header(renumber[number], flags, retention,
                                          [renumber.get(r, r) for r in referred],
                                          page_number if page else 0, len(data)))
            bodies.append(data)
        next_number += len(segments)
    headers.append(segment_header(next_number, END_OF_FILE, b"\0", [], 0, 0))
    bodies.append(b"")
    sequential = organisation == "sequential"
    out = FILE_ID + bytes([1 if sequential else 0]) + struct.pack(">I", len(streams))
    if sequential:
        return out + b"".join(h + d for h, d in zip(headers, bodies))
    return out + b"".join(headers) + b"".join(bodies)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("sequential", "random-access"):
        sys.exit(__doc__)
    streams = []
    for name in sys.argv[3:]:
        with open(name, "rb") as page:
            streams.append(page.read())
    with open(sys.argv[2], "wb") as out:
        out.write(assemble(sys.argv[1], streams))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the hostile seeds of the pdfsignatures fuzz target into the folder
given (fuzz/corpus/pdfsignatures): each a small file with a signed field
whose hierarchy or byte range is broken.

    kids-loop.pdf      /Kids of a field that hold the field itself
    array-loop.pdf     /Kids that are an array holding itself
    parent-loop.pdf    a /Parent cycle above a signed field
    range-past-end.pdf a byte range that reaches past the file's end
    gap-two.pdf        a byte range that leaves out only "<>"
    shifted-open.pdf   a byte range whose value begins one byte late

Usage: make_hostile_seeds.py FOLDER
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402

CATALOG = b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>"
PAGES = b"<< /Type /Pages /Kids [] /Count 0 >>"
SIG = b"<< /Type /Sig /SubFilter /adbe.pkcs7.detached /ByteRange %s /Contents <0A0B0C> >>"


def patched(path, open_shift, close_shift):
    """Sets the byte range of the file's one signature to leave out its
    /Contents, moved by the shifts."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    slot = b"[0 0000000000 0000000000 0000000000]"
    at = data.index(slot)
    start = data.index(b"/Contents <") + len(b"/Contents ")
    end = data.index(b">", start) + 1
    start += open_shift
    end += close_shift
    data[at:at + len(slot)] = b"[0 %010d %010d %010d]" % (start, end, len(data) - end)
    with open(path, "wb") as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    slot = b"[0 0000000000 0000000000 0000000000]"
    write_pdf(os.path.join(folder, "kids-loop.pdf"),
              [CATALOG, PAGES, b"<< /T (F) /Kids [3 0 R 4 0 R] >>",
               b"<< /FT /Sig /T (S) /Parent 3 0 R /V 5 0 R >>", SIG % slot])
    patched(os.path.join(folder, "kids-loop.pdf"), 0, 0)
    write_pdf(os.path.join(folder, "array-loop.pdf"),
              [CATALOG, PAGES, b"<< /T (F) /Kids 6 0 R >>", b"<< /FT /Sig /T (S) /Parent 3 0 R /V 5 0 R >>",
               SIG % slot, b"[6 0 R 4 0 R]"])
    patched(os.path.join(folder, "array-loop.pdf"), 0, 0)
    write_pdf(os.path.join(folder, "parent-loop.pdf"),
              [CATALOG, PAGES, b"<< /FT /Sig /T (S) /Parent 4 0 R /V 6 0 R >>", b"<< /T (P) /Parent 5 0 R >>",
               b"<< /T (Q) /Parent 4 0 R >>", SIG % slot])
    patched(os.path.join(folder, "parent-loop.pdf"), 0, 0)
    sig = b"<< /FT /Sig /T (S) /V 4 0 R >>"
    write_pdf(os.path.join(folder, "range-past-end.pdf"),
              [CATALOG, PAGES, sig, SIG % b"[0 10 20 99999999]"])
    for name, open_shift, close_shift in (("gap-two.pdf", 0, -6), ("shifted-open.pdf", 1, 0)):
        write_pdf(os.path.join(folder, name), [CATALOG, PAGES, sig, SIG % slot])
        patched(os.path.join(folder, name), open_shift, close_shift)


if __name__ == "__main__":
    main()

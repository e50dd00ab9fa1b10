#!/usr/bin/env python3
# Makes the seeds of the cvrn_views fuzz target: reference chains of one to
# six references and one to itself, nested arrays and dictionaries, strings
# in every text-string form (PDFDocEncoding, UTF-16BE and UTF-16LE with
# their marks, UTF-8 with its mark, a lone surrogate, an odd byte count),
# names with escapes, and a dictionary inside an object stream; and a page
# file of the page tests (tests/data/gtl/geometry.pdf).
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "cvrn_views")


def write(name, bodies):
    """A file of the numbered bodies with its cross-reference table."""
    out = b"%PDF-1.5\n"
    offsets = {}
    for number in sorted(bodies):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, bodies[number])
    table = len(out)
    size = max(bodies) + 1
    out += b"xref\n0 %d\n" % size
    for number in range(size):
        if number in offsets:
            out += b"%010d 00000 n\r\n" % offsets[number]
        else:
            out += b"0000000000 65535 f\r\n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, table)
    with open(os.path.join(OUT, name), "wb") as seed:
        seed.write(out)


os.makedirs(OUT, exist_ok=True)
chain = {1: b"<< /Type /Catalog /Pages 2 0 R /K 10 0 R /Kids [11 0 R 15 0 R 20 0 R null] >>",
         2: b"<< /Type /Pages /Kids [] /Count 0 >>", 15: b"42", 20: b"20 0 R"}
for number in range(10, 15):
    chain[number] = b"%d 0 R" % (number + 1)
write("chain", chain)
strings = b" ".join([b"(caf\\351 \\223q\\224)", b"<FEFF00E94E2D>", b"<FFFEE900>", b"<EFBBBFC3A9>",
                     b"<FEFF0054D8000069>", b"<FEFF005400>", b"(a\\177b)"])
write("values", {
    1: b"<< /Type /Catalog /Pages 2 0 R /Values 3 0 R /Nested [[[1 2.5 -0.125] << /A#20B /N#23x >>] true false] >>",
    2: b"<< /Type /Pages /Kids [] /Count 0 >>",
    3: b"[" + strings + b"]",
})
shutil.copy(os.path.join(HERE, "..", "..", "tests", "data", "gtl", "geometry.pdf"), os.path.join(OUT, "geometry"))

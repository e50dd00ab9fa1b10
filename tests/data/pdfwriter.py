"""Writes a PDF file of numbered objects with a classic cross-reference table,
for the fixture scripts: the bodies are the objects 1, 2, ... in PDF syntax and
object 1 is the catalog."""


def write_pdf(path, bodies, version=b"1.5"):
    out = bytearray(b"%PDF-" + version + b"\n")
    offsets = []
    for number, body in enumerate(bodies, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(bodies) + 1, xref)
    with open(path, "wb") as file:
        file.write(out)

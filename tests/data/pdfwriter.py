"""Writes PDF files of numbered objects with a classic cross-reference table,
for the fixture and seed scripts: the bodies are objects in PDF syntax (bytes,
or text of Latin-1 characters) and object 1 is the catalog."""


def numbered_pdf(bodies, version=b"1.5"):
    """The bytes of a file of the bodies by object number; numbers without a
    body are free entries of the table."""
    out = bytearray(b"%PDF-" + version + b"\n")
    offsets = {}
    for number in sorted(bodies):
        body = bodies[number]
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body.encode("latin-1") if isinstance(body, str) else body)
    xref = len(out)
    size = max(bodies) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % offsets[number] if number in offsets else b"0000000000 00000 f \n"
                    for number in range(1, size))
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def write_pdf(path, bodies, version=b"1.5"):
    """Writes the bodies as the objects 1, 2, ... to path."""
    with open(path, "wb") as file:
        file.write(numbered_pdf(dict(enumerate(bodies, 1)), version))

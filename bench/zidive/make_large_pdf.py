#!/usr/bin/env python3
"""Makes the large PDF files of the file benchmarks from a small one.

Usage: make_large_pdf.py SOURCE.pdf OUTDIR [PAGES]     (needs python3 and qpdf)

OUTDIR/large.pdf keeps every object of SOURCE (its fonts and the first
page's resources) and adds PAGES pages (default 12000), each with its own
resources, a copy of the first page's content stream, a second content
stream that draws an image, and the image: 25 KB of noise, stored as it
is. That gives about five objects and 26 KB of stream data per page, so
60,000 objects and 310 MB by default, behind one cross-reference table.
OUTDIR/large-objstm.pdf is the same file rewritten by qpdf with object
streams and a cross-reference stream.
"""

import base64
import json
import os
import random
import re
import subprocess
import sys

REFERENCE = re.compile(r"^(\d+) (\d+) R$")
IMAGE_SIDE = 160  # gray, 8 bits: 25 KB
IMAGE_BYTES = IMAGE_SIDE * IMAGE_SIDE


def syntax(value):
    """qpdf's JSON form of a value written back as PDF syntax."""
    if value is None:
        return "null"
    if value is True or value is False:
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, list):
        return "[" + " ".join(syntax(v) for v in value) + "]"
    if isinstance(value, dict):
        return "<<" + " ".join(f"{name(k)} {syntax(v)}" for k, v in value.items()) + ">>"
    if REFERENCE.match(value):
        return value
    if value.startswith("/") or value.startswith("n:/"):
        return name(value)
    if value.startswith("b:"):
        return "<" + value[2:] + ">"
    return "<feff" + value[2:].encode("utf-16-be").hex() + ">"


def name(text):
    if text.startswith("n:"):
        return text[2:]
    return "/" + "".join(c if c.isalnum() or c in "+-._" else
                         "".join(f"#{b:02x}" for b in c.encode()) for c in text[1:])


class Writer:
    def __init__(self, path):
        self.out = open(path, "wb")
        self.offsets = {}
        self.out.write(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")

    def object(self, number, text, data=None):
        self.offsets[number] = self.out.tell()
        self.out.write(b"%d 0 obj\n" % number + text.encode("latin-1"))
        if data is not None:
            self.out.write(b"\nstream\n" + data + b"\nendstream")
        self.out.write(b"\nendobj\n")

    def finish(self, root):
        size = max(self.offsets) + 1
        xref = self.out.tell()
        self.out.write(b"xref\n0 %d\n0000000000 65535 f\r\n" % size)
        for number in range(1, size):
            offset = self.offsets.get(number)
            self.out.write(b"%010d 00000 n\r\n" % offset if offset is not None else
                           b"0000000000 00000 f\r\n")
        self.out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" %
                       (size, root, xref))
        self.out.close()


def main():
    source, folder = sys.argv[1], sys.argv[2]
    pages = int(sys.argv[3]) if len(sys.argv) > 3 else 12000
    listing = json.loads(subprocess.run(
        ["qpdf", "--json=2", "--json-key=qpdf", "--decode-level=none",
         "--json-stream-data=inline", source], capture_output=True, check=True).stdout)
    objects = listing["qpdf"][1]
    os.makedirs(folder, exist_ok=True)
    large = os.path.join(folder, "large.pdf")
    writer = Writer(large)

    first_page = None
    for key, record in objects.items():
        if not key.startswith("obj:"):
            continue
        number = int(key[4:].split()[0])
        if "stream" in record:
            dictionary = record["stream"]["dict"]
            if dictionary.get("/Type") in ("/XRef", "/ObjStm"):
                continue
            data = base64.b64decode(record["stream"]["data"])
            dictionary = dict(dictionary, **{"/Length": len(data)})
            writer.object(number, syntax(dictionary), data)
        else:
            writer.object(number, syntax(record["value"]))
            if isinstance(record["value"], dict) and record["value"].get("/Type") == "/Page":
                first_page = record["value"]

    contents = objects[f"obj:{first_page['/Contents']}"]["stream"]
    content_data = base64.b64decode(contents["data"])
    content_dict = dict(contents["dict"], **{"/Length": len(content_data)})
    resources = first_page["/Resources"]
    if isinstance(resources, str):
        resources = objects[f"obj:{resources}"]["value"]
    fonts = syntax(resources["/Font"])
    draw = b"q 100 0 0 100 50 50 cm /Im0 Do Q"
    noise = random.Random(1).randbytes
    number = max(int(k[4:].split()[0]) for k in objects if k.startswith("obj:")) + 1
    catalog, tree = number, number + 1
    number += 2
    kids = []
    for _ in range(pages):
        page, own_resources, copy, extra, image = range(number, number + 5)
        number += 5
        kids.append(f"{page} 0 R")
        writer.object(page, f"<< /Type /Page /Parent {tree} 0 R /MediaBox [0 0 595 842] "
                            f"/Resources {own_resources} 0 R /Contents [{copy} 0 R {extra} 0 R] >>")
        writer.object(own_resources, f"<< /Font {fonts} /XObject << /Im0 {image} 0 R >> >>")
        writer.object(copy, syntax(content_dict), content_data)
        writer.object(extra, f"<< /Length {len(draw)} >>", draw)
        writer.object(image, f"<< /Type /XObject /Subtype /Image /Width {IMAGE_SIDE} "
                             f"/Height {IMAGE_SIDE} /ColorSpace /DeviceGray /BitsPerComponent 8 "
                             f"/Length {IMAGE_BYTES} >>", noise(IMAGE_BYTES))
    writer.object(tree, f"<< /Type /Pages /Count {pages} /Kids [{' '.join(kids)}] >>")
    writer.object(catalog, f"<< /Type /Catalog /Pages {tree} 0 R >>")
    writer.finish(catalog)
    subprocess.run(["qpdf", "--object-streams=generate", "--stream-data=preserve", large,
                    os.path.join(folder, "large-objstm.pdf")], check=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Prints the structure tree of a PDF file as `pdfinfo -struct-text`
(poppler-utils) lists it: one line "depth<TAB>type<TAB>text" per element in
tree order, the text being every text poppler shows below the element, with
white space runs as one space. Attribute and object-reference lines are
left out."""

import re
import subprocess
import sys

listed = subprocess.run(["pdfinfo", "-struct-text", sys.argv[1]], capture_output=True, check=True,
                        text=True).stdout
elements = []  # [depth, type, texts]
open_elements = []
for line in listed.splitlines():
    indent = len(line) - len(line.lstrip(" "))
    body = line.strip()
    if not body or body.startswith("/") or re.fullmatch(r"Object \d+ \d+", body):
        continue
    depth = indent // 2
    # An element's kids lie one level deeper than the element itself.
    while open_elements and open_elements[-1][0] >= depth:
        open_elements.pop()
    if body.startswith('"') and body.endswith('"') and len(body) >= 2:
        for element in open_elements:
            element[2].append(body[1:-1])
        continue
    element = [depth, body.split(" ")[0].rstrip(":"), []]
    elements.append(element)
    open_elements.append(element)
for depth, kind, texts in elements:
    print("%d\t%s\t%s" % (depth, kind, re.sub(r"\s+", " ", " ".join(texts)).strip()))

#!/usr/bin/env python3
"""Writes what qpdf reads of a PDF file's pages, for the page-tree tests.

Usage: pages.py FILE.pdf > FILE.pages     (needs the Debian package qpdf)

First line: "count N" (qpdf --show-npages). Then one line per page of
`qpdf --show-pages`, in order:
    NUMBER GENERATION MediaBox CropBox Rotate Resources
where each attribute is the page's own entry or that of its nearest ancestor
along /Parent, read from `qpdf --json`: a box as its four numbers joined by
commas (%g), the rotation as stored, the resources as "N G R" when they are
a numbered object, "direct" for a dictionary held inline; "-" when no node
on the way has the entry.
"""
import json
import re
import subprocess
import sys

PAGE = re.compile(r"^page \d+: (\d+) (\d+) R$")


def qpdf(*arguments):
    return subprocess.run(["qpdf", *arguments], capture_output=True, check=True, text=True).stdout


def main(path):
    count = int(qpdf("--show-npages", path))
    pages = [PAGE.match(line).groups() for line in qpdf("--show-pages", path).splitlines()
             if PAGE.match(line)]
    objects = json.loads(qpdf("--json", "--json-key=qpdf", path))["qpdf"][1]

    def value(reference):
        entry = objects.get("obj:" + reference)
        if entry is None:
            return None
        return entry.get("value", entry.get("stream", {}).get("dict"))

    def resolve(page, key):
        node, seen = page, set()
        while node is not None and node not in seen:
            seen.add(node)
            dictionary = value(node) or {}
            if "/" + key in dictionary:
                return dictionary["/" + key]
            parent = dictionary.get("/Parent")
            node = parent if isinstance(parent, str) and parent.endswith(" R") else None
        return None

    def number(item):
        if isinstance(item, str) and item.endswith(" R"):
            item = value(item)
        return "%g" % float(item)

    def form(key, item):
        if item is None:
            return "-"
        if key == "Resources":
            return item if isinstance(item, str) else "direct"
        if key == "Rotate":
            return str(item)
        if isinstance(item, str) and item.endswith(" R"):
            item = value(item)
        return ",".join(number(element) for element in item)

    print("count", count)
    for obj, gen in pages:
        reference = "%s %s R" % (obj, gen)
        fields = [form(key, resolve(reference, key)) for key in ("MediaBox", "CropBox", "Rotate", "Resources")]
        print(obj, gen, *fields)


main(sys.argv[1])

#!/usr/bin/env python3
# Writes urljoin.tsv: base, reference and the target that Python's
# urllib.parse.urljoin resolves (Debian package python3, standard library).
# Run: python3 make_urljoin_table.py > urljoin.tsv
from urllib.parse import urljoin

BASES = [
    "http://a/b/c/d;p?q",
    "http://a/b/c/d;p?q#f",
    "http://a",
    "http://a/",
    "https://h/x/y/",
    "https://h/x/y",
    "file:///usr/share/xml/catalog",
    "http://a/b/c/../d",
]
REFERENCES = [
    "g:h", "g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x", "g;x",
    "g;x?y#s", "", ".", "./", "..", "../", "../g", "../..", "../../", "../../g",
    "../../../g", "../../../../g", "/./g", "/../g", "g.", ".g", "g..", "..g", "./../g",
    "./g/.", "g/./h", "g/../h", "g;x=1/./y", "g;x=1/../y", "g?y/./x", "g?y/../x",
    "g#s/./x", "g#s/../x", "a//b", "a/b/../../../c", "/a/b/c/./../../g", "//h2/p?q#f",
    "?", "#", "x?#", "x/" * 80 + "..",
]

for base in BASES:
    for reference in REFERENCES:
        print(f"{base}\t{reference}\t{urljoin(base, reference)}")

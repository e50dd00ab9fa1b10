#!/usr/bin/python3
"""pikepdf_parse.py FILE...: every page's content of each FILE parsed by
pikepdf (python3-pikepdf) into its operators, which are counted; the peer's
side of the content benchmark over several manuals."""

import sys

import pikepdf

operators = 0
for path in sys.argv[1:]:
    with pikepdf.open(path) as pdf:
        for page in pdf.pages:
            operators += len(pikepdf.parse_content_stream(page))
print("%d operators" % operators)

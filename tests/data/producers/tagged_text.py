#!/usr/bin/python3
"""Prints the text of a PDF file per marked-content identifier as
`pdf2txt -t tag` (python3-pdfminer) reads it: one line "page mcid text" per
identifier, white space removed, the text of a nested sequence without an
identifier of its own counted to the identifier around it; "none" for text
outside any."""

import html
import re
import subprocess
import sys

tagged = subprocess.run(["pdf2txt", "-t", "tag", sys.argv[1]], capture_output=True, check=True,
                        text=True).stdout
texts = {}
page, stack = 0, []
for closing, name, attributes, text in re.findall(r"<(/?)(\w+)([^>]*)>|([^<]+)", tagged):
    if text:
        key = (page, stack[-1] if stack else "none")
        texts[key] = texts.get(key, "") + re.sub(r"\s+", "", html.unescape(text))
    elif name == "page":
        if not closing:
            page += 1
            stack = []
    elif closing:
        if stack:
            stack.pop()
    elif not attributes.rstrip().endswith("/"):
        mcid = re.search(r'MCID="(\d+)"', attributes)
        stack.append(mcid.group(1) if mcid else (stack[-1] if stack else "none"))
for (number, mcid), text in sorted(texts.items()):
    if text:
        print(number, mcid, text)

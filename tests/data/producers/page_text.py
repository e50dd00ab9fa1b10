#!/usr/bin/python3
"""The text of a page as the content tests compare it, as code points in
decimal separated by spaces, in compatibility decomposition (NFKD), as the
library and pdftotext spell ligatures and accents differently (pdftotext
splits ligatures and writes TeX's spacing accents, the caron too, which has
no decomposition, as combining ones):

    page_text.py FILE.pdf PAGE   the text pdftotext -raw (poppler-utils) finds
    page_text.py --codes FILE    the text of the code points listed in FILE
    page_text.py --stext FILE.pdf PAGE   the characters mutool draw -F stext
                                 (mupdf-tools) finds
"""

import html
import re
import subprocess
import sys
import unicodedata

if sys.argv[1] == "--codes":
    text = "".join(chr(int(word)) for word in open(sys.argv[2]).read().split())
elif sys.argv[1] == "--stext":
    xml = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", sys.argv[2], sys.argv[3]], check=True,
                         capture_output=True).stdout.decode("utf-8", "replace")
    text = "".join(html.unescape(c) for c in re.findall(r' c="([^"]*)"', xml))
else:
    text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", "-f", sys.argv[2], "-l", sys.argv[2],
                           sys.argv[1], "-"], check=True, capture_output=True).stdout.decode("utf-8")
text = unicodedata.normalize("NFKD", text).replace("\u02c7", "\u030c")
print(" ".join(str(ord(c)) for c in text))

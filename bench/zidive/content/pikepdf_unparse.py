#!/usr/bin/python3
"""pikepdf_unparse.py FILE: the operators of every page of FILE, read first
with pikepdf.parse_content_stream, written again by
pikepdf.unparse_content_stream (python3-pikepdf); prints the seconds the
writing took (reading left out), the operators written and the bytes. The
peer's side of the content-writing benchmark."""
import sys
import time

import pikepdf


def main():
    pdf = pikepdf.open(sys.argv[1])
    writing = 0.0
    operators = 0
    written = 0
    for page in pdf.pages:
        instructions = pikepdf.parse_content_stream(page)
        start = time.perf_counter()
        data = pikepdf.unparse_content_stream(instructions)
        writing += time.perf_counter() - start
        operators += len(instructions)
        written += len(data)
    print("%.6f %d %d" % (writing, operators, written))


main()

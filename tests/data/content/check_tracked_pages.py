#!/usr/bin/python3
"""Checks the pages of the tracked generator against those of the naive
writer, with qpdf, pikepdf (python3-pikepdf), mutool (mupdf-tools) and
ghostscript.

Usage: check_tracked_pages.py DIR N. DIR holds SEED-tracked.pdf and
SEED-naive.pdf for each SEED below N, as the generator's peer test writes
them. For each seed: the tracked file passes qpdf --check; its q and Q
balance as pikepdf.parse_content_stream reads them (never more Q than q,
none left open); its content is smaller than the naive content; and both
pages draw at 72 dpi with mutool draw and ghostscript's png16m device to the
same pixels. Prints "SEED ok: ..." or "SEED failed: ..." per seed.
"""
import os
import subprocess
import sys

import pikepdf


def balance(pdf):
    """The deepest nesting of q, or an error text."""
    depth = deepest = 0
    for item in pikepdf.parse_content_stream(pdf.pages[0]):
        name = str(item.operator)
        if name == "q":
            depth += 1
            deepest = max(deepest, depth)
        elif name == "Q":
            depth -= 1
            if depth < 0:
                return None, "Q without q"
    return deepest, None if depth == 0 else "%d q left open" % depth


def content_size(pdf):
    return len(pdf.pages[0].Contents.read_bytes())


def renders(path):
    """The page drawn by mutool and by ghostscript, as PNG bytes."""
    images = []
    for tool, command in (
            ("mu", ["mutool", "draw", "-q", "-r", "72", "-o", path + ".mu.png", path]),
            ("gs", ["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r72",
                    "-sOutputFile=" + path + ".gs.png", path])):
        subprocess.run(command, check=True, stderr=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        with open(path + "." + tool + ".png", "rb") as f:
            images.append(f.read())
    return images


def check(directory, seed):
    tracked = os.path.join(directory, "%d-tracked.pdf" % seed)
    naive = os.path.join(directory, "%d-naive.pdf" % seed)
    qpdf = subprocess.run(["qpdf", "--check", tracked], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if qpdf.returncode != 0:
        return "failed: qpdf --check: " + qpdf.stdout.decode(errors="replace").strip().splitlines()[-1]
    with pikepdf.open(tracked) as ours, pikepdf.open(naive) as theirs:
        deepest, error = balance(ours)
        if error:
            return "failed: " + error
        sizes = content_size(ours), content_size(theirs)
    if sizes[0] >= sizes[1]:
        return "failed: content of %d bytes, naive %d" % sizes
    for tool, a, b in zip(("mutool", "ghostscript"), renders(tracked), renders(naive)):
        if a != b:
            return "failed: %s draws the pages differently" % tool
    return "ok: q nested %d deep, content of %d bytes, naive %d" % ((deepest,) + sizes)


def main():
    for seed in range(int(sys.argv[2])):
        print(seed, check(sys.argv[1], seed), flush=True)


main()

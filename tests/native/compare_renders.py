"""Renders two PDF files with pdftoppm at 72 dpi in grey, without their
annotations, and compares them page by page: prints the largest share of pixels more than LEVELS grey levels apart
on any page, and exits 1 when a page passes SHARE or the page counts differ.

usage: compare_renders.py SOURCE COPY [EXTRA] [--cache FOLDER]
       compare_renders.py --pairs LIST [--cache FOLDER]
  EXTRA pages added at the end of the copy are left out.
  With --pairs, every line of the file LIST names a SOURCE, its COPY and
  EXTRA apart by tabs, and each pair is compared in turn by this one
  interpreter (which takes longer to start and import its modules than
  pdftoppm takes to render a page): for each, a line of its status (0 or 1)
  and what the comparison printed; the run exits 0.
  With a cache, the source's pages are rendered once for all the checks
  that copy the same source (FOLDER is shared by them): the first to come
  renders and keeps them while the others wait for it.
  The pages are read from pdftoppm's output as it renders them, each
  compared and let go before the next: a manual's pages written as files
  take half a gigabyte."""
import argparse
import contextlib
import fcntl
import hashlib
import itertools
import os
import pathlib
import struct
import subprocess
import sys
import zlib

import numpy

LEVELS = 16
SHARE = 0.005
# Pages of text compress some twelve times at the fastest level, which
# takes a tenth of rendering them again.
CACHE_COMPRESSION = 1
# A kept page: its width, height and the length of its compressed pixels.
KEPT_PAGE = struct.Struct("<III")


def read_pages(stream):
    """The pages of pdftoppm's output, one binary grey map after the other,
    each as its width, height and pixels."""
    while magic := stream.readline():
        size, depth = stream.readline().split(), stream.readline()
        if magic != b"P5\n" or len(size) != 2 or depth != b"255\n":
            raise ValueError("pdftoppm wrote no grey map of 8 bits")
        width, height = int(size[0]), int(size[1])
        pixels = stream.read(width * height)
        if len(pixels) != width * height:
            raise ValueError("pdftoppm's last page is cut short")
        yield width, height, pixels


@contextlib.contextmanager
def rendering(path):
    """The file's pages as pdftoppm renders them: it starts at once, and
    stops when they are left unread."""
    with subprocess.Popen(["pdftoppm", "-r", "72", "-gray", "-hide-annotations", path],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as renderer:
        yield read_pages(renderer.stdout)


def cache_entry(cache, source):
    """The cache's name for the file's content: a file changed since is rendered anew."""
    with open(source, "rb") as file:
        return pathlib.Path(cache, "pages-" + hashlib.file_digest(file, "sha1").hexdigest() + ".pgz")


@contextlib.contextmanager
def locked(path):
    with open(path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def stored(pages, entry):
    """Passes the pages on while writing them into entry, which is complete
    only once the last has passed: a check stopped while storing leaves no
    entry that later ones would take as complete."""
    partial = entry.with_suffix(f".{os.getpid()}")
    try:
        with open(partial, "wb") as file:
            for width, height, pixels in pages:
                packed = zlib.compress(pixels, CACHE_COMPRESSION)
                file.write(KEPT_PAGE.pack(width, height, len(packed)))
                file.write(packed)
                yield width, height, pixels
        os.replace(partial, entry)
    finally:
        partial.unlink(missing_ok=True)


def kept_pages(file):
    while header := file.read(KEPT_PAGE.size):
        width, height, length = KEPT_PAGE.unpack(header)
        yield width, height, zlib.decompress(file.read(length))


@contextlib.contextmanager
def source_pages(source, cache):
    """The source's pages: from the cache when it has them, else rendered
    (and kept in the cache if there is one, which the others wait for)."""
    if cache is None:
        with rendering(source) as pages:
            yield pages
        return
    entry = cache_entry(cache, source)
    with locked(entry.with_suffix(".lock")):
        if not entry.exists():
            with rendering(source) as pages:
                yield stored(pages, entry)
            return
    with open(entry, "rb") as file:
        yield kept_pages(file)


def differing_share(expected, actual):
    (width, height, a), (actual_width, actual_height, b) = expected, actual
    if (width, height) != (actual_width, actual_height):
        return 1.0
    # Most copied pages render as their source's, byte for byte.
    if a == b:
        return 0.0
    a, b = numpy.frombuffer(a, numpy.uint8), numpy.frombuffer(b, numpy.uint8)
    # The larger less the smaller is the distance, without leaving 8 bits.
    return float(numpy.count_nonzero(numpy.maximum(a, b) - numpy.minimum(a, b) > LEVELS)) / a.size


def compare(source, copy, extra, cache):
    # The copy renders while the source does or is read from the cache.
    with rendering(copy) as actual, source_pages(source, cache) as expected:
        counts = [0, 0]
        worst = 0.0
        # Every page of both is read, so that a source's render is kept whole.
        for pair in itertools.zip_longest(expected, actual):
            for index, page in enumerate(pair):
                counts[index] += page is not None
            if None not in pair:
                worst = max(worst, differing_share(*pair))
    expected_count, rendered = counts
    # The copy's pages past the source's are its extra ones, or a failure.
    actual_count = max(rendered - extra, 0)
    if expected_count != actual_count:
        return 1, f"{expected_count} pages rendered from the source, {actual_count} from the copy"
    return (1 if worst > SHARE else 0), f"{worst:.6f}"


def compare_pairs(pairs, cache):
    with open(pairs) as lines:
        for line in lines:
            source, copy, extra = line.rstrip("\n").split("\t")
            status, text = compare(source, copy, int(extra), cache)
            print(status, text, flush=True)
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source", nargs="?")
    parser.add_argument("copy", nargs="?")
    parser.add_argument("extra", nargs="?", type=int, default=0)
    parser.add_argument("--pairs")
    parser.add_argument("--cache")
    arguments = parser.parse_args()
    if arguments.pairs is not None:
        return compare_pairs(arguments.pairs, arguments.cache)
    if arguments.copy is None:
        parser.error("a source and its copy, or --pairs")
    status, text = compare(arguments.source, arguments.copy, arguments.extra, arguments.cache)
    print(text)
    return status


if __name__ == "__main__":
    sys.exit(main())

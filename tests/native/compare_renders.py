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
  renders and keeps them while the others wait for it."""
import argparse
import contextlib
import fcntl
import hashlib
import os
import pathlib
import subprocess
import sys
import tempfile
import zipfile

import numpy
from PIL import Image

LEVELS = 16
SHARE = 0.005
# Pages of text compress some twelve times at the fastest level, which
# takes a tenth of rendering them again.
CACHE_COMPRESSION = 1


def start_render(path, folder):
    return subprocess.Popen(["pdftoppm", "-r", "72", "-gray", "-hide-annotations", path, str(folder / "p")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def rendered_pages(folder):
    """The pages pdftoppm wrote into folder, in their order, each read when asked for."""
    return [lambda path=path: numpy.asarray(Image.open(path)) for path in sorted(folder.glob("p*.pgm"))]


def cache_entry(cache, source):
    """The cache's name for the file's content: a file changed since is rendered anew."""
    with open(source, "rb") as file:
        return pathlib.Path(cache, "pages-" + hashlib.file_digest(file, "sha1").hexdigest())


@contextlib.contextmanager
def locked(path):
    with open(path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def store(pages, entry):
    """Writes the pages into entry whole or not at all: a check stopped while
    storing leaves no entry that later ones would take as complete."""
    partial = entry.with_suffix(f".{os.getpid()}")
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=CACHE_COMPRESSION) as archive:
        for index, page in enumerate(pages):
            with archive.open(f"{index:06}.npy", "w") as member:
                numpy.save(member, page())
    os.replace(partial, entry)


def stored_pages(entry):
    archive = numpy.load(entry)
    return [lambda name=name: archive[name] for name in sorted(archive.files)]


def source_pages(source, folder, cache):
    """The source's pages: from the cache when it has them, else rendered
    into folder (and kept in the cache if there is one)."""
    if cache is None:
        start_render(source, folder).wait()
        return rendered_pages(folder)
    entry = cache_entry(cache, source).with_suffix(".npz")
    with locked(entry.with_suffix(".lock")):
        if not entry.exists():
            start_render(source, folder).wait()
            store(rendered_pages(folder), entry)
    return stored_pages(entry)


def differing_share(first, second):
    a = first().astype(numpy.int16)
    b = second().astype(numpy.int16)
    if a.shape != b.shape:
        return 1.0
    return float(numpy.count_nonzero(numpy.abs(a - b) > LEVELS)) / a.size


def compare(source, copy, extra, cache):
    with tempfile.TemporaryDirectory() as work:
        folders = [pathlib.Path(work, name) for name in ("source", "copy")]
        for folder in folders:
            folder.mkdir()
        # The copy renders while the source does or is read from the cache.
        copy_renderer = start_render(copy, folders[1])
        expected = source_pages(source, folders[0], cache)
        copy_renderer.wait()
        actual = rendered_pages(folders[1])
        actual = actual[:len(actual) - extra]
        if len(expected) != len(actual):
            return 1, f"{len(expected)} pages rendered from the source, {len(actual)} from the copy"
        worst = max((differing_share(a, b) for a, b in zip(expected, actual)), default=0.0)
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

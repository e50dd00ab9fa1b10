"""Renders two PDF files with pdftoppm at 72 dpi in grey, without their
annotations, and compares them page by page: prints the largest share of pixels more than LEVELS grey levels apart
on any page, and exits 1 when a page passes SHARE or the page counts differ.

usage: compare_renders.py SOURCE COPY [EXTRA]
  EXTRA pages added at the end of the copy are left out."""
import pathlib
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

LEVELS = 16
SHARE = 0.005


def start_render(path, folder):
    return subprocess.Popen(["pdftoppm", "-r", "72", "-gray", "-hide-annotations", path, str(folder / "p")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def differing_share(first, second):
    a = numpy.asarray(Image.open(first), dtype=numpy.int16)
    b = numpy.asarray(Image.open(second), dtype=numpy.int16)
    if a.shape != b.shape:
        return 1.0
    return float(numpy.count_nonzero(numpy.abs(a - b) > LEVELS)) / a.size


def main(source, copy, extra="0"):
    with tempfile.TemporaryDirectory() as work:
        folders = [pathlib.Path(work, name) for name in ("source", "copy")]
        for folder in folders:
            folder.mkdir()
        # The two files render at once.
        for renderer in [start_render(path, folder) for path, folder in zip((source, copy), folders)]:
            renderer.wait()
        expected, actual = (sorted(folder.glob("p*.pgm")) for folder in folders)
        actual = actual[:len(actual) - int(extra)]
        if len(expected) != len(actual):
            print(f"{len(expected)} pages rendered from the source, {len(actual)} from the copy")
            return 1
        worst = max((differing_share(a, b) for a, b in zip(expected, actual)), default=0.0)
        print(f"{worst:.6f}")
        return 1 if worst > SHARE else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))

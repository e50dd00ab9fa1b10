#!/usr/bin/python3
"""pikepdf_paths.py COUNT: COUNT filled squares with a colour change every
ten, the operators the document adapter's generator benchmark writes, given
to pikepdf.unparse_content_stream (python3-pikepdf); prints the seconds the
writing took (building the operators left out), the operators written and
the bytes. The peer's side of the path-painting benchmark."""
import sys
import time

import pikepdf


def operators(count):
    ops = []
    m, l, h, f, rg = (pikepdf.Operator(name) for name in ("m", "l", "h", "f", "rg"))
    for i in range(count):
        if i % 10 == 0:
            ops.append(([(i // 10) % 2, 0.5, 0.25], rg))
        x = float(i % 500)
        y = float(i % 700)
        ops.append(([x, y], m))
        ops.append(([x + 10, y], l))
        ops.append(([x + 10, y + 10], l))
        ops.append(([x, y + 10], l))
        ops.append(([], h))
        ops.append(([], f))
    return ops


def report(ops):
    """Prints the seconds unparse_content_stream takes over ops, their count
    and the bytes it writes."""
    start = time.perf_counter()
    data = pikepdf.unparse_content_stream(ops)
    seconds = time.perf_counter() - start
    print("%.6f %d %d" % (seconds, len(ops), len(data)))


if __name__ == "__main__":
    report(operators(int(sys.argv[1])))

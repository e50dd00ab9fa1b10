#!/usr/bin/python3
"""pikepdf_text.py COUNT: COUNT text fragments in text objects of twenty,
the fonts taking turns from one object to the next, the operators the
document adapter's generator benchmark writes, given to
pikepdf.unparse_content_stream (python3-pikepdf); prints the seconds the
writing took (building the operators left out), the operators written and
the bytes. The peer's side of the text benchmark."""
import os
import sys

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pikepdf_paths import report  # noqa: E402


def operators(count):
    bt, et, tf, td, tj, rg, tD, tstar = (
        pikepdf.Operator(name) for name in ("BT", "ET", "Tf", "Td", "TJ", "rg", "TD", "T*"))
    fonts = (pikepdf.Name("/F1"), pikepdf.Name("/F2"))
    hello, world = pikepdf.String(b"Hello,"), pikepdf.String(b"benchmark world")
    ops = [([0, 0, 0], rg)]
    for i in range(count):
        if i % 20 == 0:
            if i:
                ops.append(([], et))
            ops.append(([], bt))
            ops.append(([fonts[(i // 20) % 2], 10], tf))
            ops.append(([20.0, 800.0 - (i % 20) * 12], td))
        elif i == 1:
            # The first line step sets the leading, which the next ones use.
            ops.append(([0, -12], tD))
        else:
            ops.append(([], tstar))
        ops.append(([pikepdf.Array([hello, -250, world])], tj))
    ops.append(([], et))
    return ops


report(operators(int(sys.argv[1])))

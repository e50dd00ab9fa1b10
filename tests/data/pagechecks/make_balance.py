#!/usr/bin/python3
"""Makes balance.pdf: pages of 200 x 100 points whose content restores more
than it saves, leaves saves open, or both, each drawing a shape under the
state its unbalanced operators leave; as one stream, as a direct array of two
and as a numbered array shared by two pages. balance.txt lists each page:
its number, the restores without save, the saves left open, whether its
content changes the state outside a save (1) and whether it shares its
Contents with the next page (1). Needs python3-pikepdf.

Usage: make_balance.py   (writes beside itself)
"""
import os

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
rows = []

# (restores, saves, changes state, content)
CASES = [
    (1, 0, True, b'Q 0 0 1 rg 10 10 30 30 re f'),
    (2, 0, True, b'Q Q 2 0 0 2 0 0 cm 0 0 1 rg 5 5 15 15 re f'),
    (10, 0, False, b'Q ' * 10 + b'q 0 0.5 0 rg 10 10 60 30 re f Q'),
    (0, 1, False, b'q 2 0 0 2 0 0 cm 0 0 1 rg 5 5 15 15 re f'),
    (0, 3, False, b'q q 1 0 0 1 20 0 cm q 0.5 g 10 10 30 30 re f'),
    (1, 1, False, b'Q q 0.5 0 0 0.5 0 0 cm 0 1 0 rg 10 10 40 40 re f'),
]


def page(contents):
    dictionary = Dictionary(Type=Name.Page, MediaBox=[0, 0, 200, 100], Resources=Dictionary(),
                            Contents=contents)
    pdf.pages.append(pikepdf.Page(dictionary))


def split(content):
    middle = content.rfind(b' ', 0, len(content) // 2)
    return [pdf.make_stream(content[:middle]), pdf.make_stream(content[middle:])]


for restores, saves, changes, content in CASES:
    page(pdf.make_stream(content))
    rows.append((restores, saves, changes, False))
    page(Array(split(content)))
    rows.append((restores, saves, changes, False))
    shared = pdf.make_indirect(Array([pdf.make_stream(content)]))
    page(shared)
    page(shared)
    rows.append((restores, saves, changes, True))
    rows.append((restores, saves, changes, False))

pdf.save(os.path.join(here, 'balance.pdf'), static_id=True,
         compress_streams=False)
with open(os.path.join(here, 'balance.txt'), 'w') as out:
    for number, (restores, saves, changes, shares) in enumerate(rows, 1):
        out.write('%d %d %d %d %d\n' % (number, restores, saves, int(changes), int(shares)))

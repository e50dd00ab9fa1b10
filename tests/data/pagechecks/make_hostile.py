#!/usr/bin/python3
"""Writes hostile one-page files for the page checks into the folder named
by the argument:

  restores.pdf  10^8 "Q" in about a megabyte of Flate data
  doubling.pdf  30 gray forms, each painting the next twice (2^30 parses
                for a checker that does not remember forms)
  chain.pdf     a chain of 100,000 forms, the last painting red
  pattern.pdf   a coloured tiling pattern that fills with itself
  contents.pdf  a Contents array that contains itself and one "Q"

Usage: make_hostile.py folder
"""
import os
import sys
import zlib


def write(path, objects):
    """objects: bodies of objects 1, 2, ... (1 the catalog)."""
    out = bytearray(b'%PDF-1.7\n')
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b'%d 0 obj\n' % number + body + b'\nendobj\n'
    xref = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f\r\n' % (len(objects) + 1)
    for offset in offsets:
        out += b'%010d 00000 n\r\n' % offset
    out += b'trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n' % (len(objects) + 1, xref)
    with open(path, 'wb') as f:
        f.write(out)


def stream(entries, data):
    return b'<<' + entries + b'/Length %d>>\nstream\n' % len(data) + data + b'\nendstream'


def page(resources, contents=b'4 0 R'):
    return [b'<</Type/Catalog/Pages 2 0 R>>', b'<</Type/Pages/Kids[3 0 R]/Count 1>>',
            b'<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources ' + resources +
            b'/Contents ' + contents + b'>>']


def form(content, resources=b'<<>>'):
    return stream(b'/Type/XObject/Subtype/Form/BBox[0 0 9 9]/Resources ' + resources, content)


folder = sys.argv[1]

compressor = zlib.compressobj(9)
block = b'Q\n' * 1000000
data = b''.join(compressor.compress(block) for _ in range(100)) + compressor.flush()
write(os.path.join(folder, 'restores.pdf'), page(b'<<>>') + [stream(b'/Filter/FlateDecode', data)])

doubling = [form(b'0.5 g /A Do /B Do', b'<</XObject<</A %d 0 R/B %d 0 R>>>>' % (6 + i, 6 + i))
            for i in range(29)] + [form(b'0.2 g 0 0 9 9 re f')]
write(os.path.join(folder, 'doubling.pdf'), page(b'<</XObject<</F 5 0 R>>>>') +
      [stream(b'', b'/F Do')] + doubling)

chain = [form(b'/N Do', b'<</XObject<</N %d 0 R>>>>' % (6 + i)) for i in range(99999)]
chain.append(form(b'1 0 0 rg 0 0 9 9 re f'))
write(os.path.join(folder, 'chain.pdf'), page(b'<</XObject<</F 5 0 R>>>>') + [stream(b'', b'/F Do')] + chain)

pattern = stream(b'/PatternType 1/PaintType 1/TilingType 1/BBox[0 0 1 1]/XStep 1/YStep 1'
                 b'/Resources<</Pattern<</P 5 0 R>>>>', b'/Pattern cs /P scn 0 0 1 1 re f')
write(os.path.join(folder, 'pattern.pdf'), page(b'<</Pattern<</P 5 0 R>>>>') +
      [stream(b'', b'/Pattern cs /P scn 0 0 50 50 re f'), pattern])

write(os.path.join(folder, 'contents.pdf'), page(b'<<>>', b'4 0 R') + [b'[4 0 R 5 0 R 4 0 R]', stream(b'', b'Q')])

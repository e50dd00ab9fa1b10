#!/usr/bin/env python3
# Makes the seeds of the richtext fuzz target: the RC and DS of the rich-text
# fixtures (tests/data/annotation/richtext.py) in opened and new documents,
# one as UTF-16LE, and hostile markup: nested bodies, a body inside a
# paragraph, spans nested past the parser's depth, an external entity, an
# XInclude element and an entity bomb.
# Needs python3 with pikepdf and lxml (imported by the fixtures' script).
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "richtext")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "annotation"))
from richtext import FIXTURES  # noqa: E402

BOMB = ('<!DOCTYPE body [<!ENTITY a "aaaaaaaaaa">' +
        "".join('<!ENTITY %s "%s">' % (chr(c), ("&%s;" % chr(c - 1)) * 10) for c in range(ord("b"), ord("g"))) +
        "]><body>&f;</body>")
HOSTILE = {
    "nested-bodies": "<body>" * 40 + "x" + "</body>" * 40,
    "body-in-p": '<p style="font-size:30pt"><body style="color:#FF0000">x</body>y</p>',
    "deep-spans": "<span>" * 300 + "x" + "</span>" * 300,
    "external-entity": '<!DOCTYPE body [<!ENTITY e SYSTEM "file:///etc/hostname">]><body>a&e;b</body>',
    "xinclude": ('<body xmlns:xi="http://www.w3.org/2001/XInclude">a<xi:include href="/etc/hostname" '
                 'parse="text"/>b</body>'),
    "entity-bomb": BOMB,
}


def seed(name, flags, width, height, ds, rc):
    with open(os.path.join(OUT, name), "wb") as out:
        out.write(bytes([flags, min(width, 256) - 1, min(height, 256) - 1]) + ds.encode("latin-1") + b"\0" + rc)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, width, height, rc, ds in FIXTURES:
        seed("opened-" + name, 0, width, height, ds, rc.encode("latin-1"))
    name, width, height, rc, ds = FIXTURES[4]
    seed("new-" + name, 1, width, height, ds, rc.encode("latin-1"))
    seed("wide-" + name, 2, width, height, ds, rc.encode("utf-16-le"))
    for name, rc in HOSTILE.items():
        seed("hostile-" + name, 0, 200, 100, "font-size:8pt", rc.encode("latin-1"))


main()

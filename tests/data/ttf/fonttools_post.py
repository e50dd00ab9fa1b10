#!/usr/bin/python3
"""Prints, for each font given (each font of a collection as "path#index"),
the post table version as a 16.16 integer and, for versions 1.0 and 2.0,
one "glyph name" line per glyph the table names, as fontTools (Debian package
python3-fonttools) reads it: the name stored in the table, before fontTools
makes repeated names unique."""
import sys

from fontTools.ttLib import TTCollection, TTFont


def dump(label, font):
    print(f"== {label}")
    order = font.getGlyphOrder()
    post = font["post"]
    print(f"post {int(post.formatType * 65536)}")
    if post.formatType not in (1.0, 2.0):
        return
    mapping = getattr(post, "mapping", {})
    for glyph, name in enumerate(order):
        name = mapping.get(name, name)
        if name:
            print(f"{glyph} {name}")


for path in sys.argv[1:]:
    if path.endswith(".ttc"):
        for index, font in enumerate(TTCollection(path).fonts):
            dump(f"{path}#{index}", font)
    else:
        dump(path, TTFont(path))

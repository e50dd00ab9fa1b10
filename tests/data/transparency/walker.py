#!/usr/bin/python3
"""Tells, for each page of a PDF file, whether it uses transparency in the
sense PDF/A-2 and PDF/A-3 give page groups: prints one line per page, 1 or 0.

Written from ISO 32000-1 independently of the library: a graphics state is
transparent with a soft-mask dictionary, a ca or CA below 1 (or one that is
no number), or a blend mode other than Normal and Compatible (in an array,
the first mode a reader knows; the first element when it knows none). An
image is transparent with an SMask stream or SMaskInData above 0, a form
with a transparency group or transparent resources, a tiling pattern as a
form, a shading pattern by its ExtGState, and a Type 3 font by its resources
and glyph procedures. A page counts its inherited resources and the
appearance streams of its annotations, not its own Group. Objects met again
add nothing.

Usage: walker.py FILE.pdf
       walker.py --each FILE.pdf...
With --each, several files are walked by one process (the start of an
interpreter with pikepdf costs more than the walk of a small file): for each
file a line with the count of lines that follow for it, then its lines, as
far as it was walked.
"""
import sys

import pikepdf

BLEND_MODES = {'/Normal', '/Compatible', '/Multiply', '/Screen', '/Overlay', '/Darken', '/Lighten',
               '/ColorDodge', '/ColorBurn', '/HardLight', '/SoftLight', '/Difference', '/Exclusion',
               '/Hue', '/Saturation', '/Color', '/Luminosity'}


def is_dict(value):
    return isinstance(value, (pikepdf.Dictionary, pikepdf.Stream))


def entry(value, key):
    if not is_dict(value):
        return None
    try:
        found = value.get(key)
    except Exception:
        return None
    return None if found is None or isinstance(found, type(None)) else found


def values(dictionary):
    if not is_dict(dictionary):
        return []
    try:
        return [dictionary.get(key) for key in dictionary.keys()]
    except Exception:
        return []


def alpha_transparent(alpha):
    if alpha is None:
        return False
    try:
        if isinstance(alpha, (pikepdf.Name, pikepdf.String, pikepdf.Array, pikepdf.Dictionary, bool)):
            return True
        return float(alpha) < 1.0
    except Exception:
        return True


def blend_mode(mode):
    if isinstance(mode, pikepdf.Array):
        names = [str(m) for m in mode if isinstance(m, pikepdf.Name)]
        for name in names:
            if name in BLEND_MODES:
                return name
        return str(mode[0]) if len(mode) and isinstance(mode[0], pikepdf.Name) else None
    return str(mode) if isinstance(mode, pikepdf.Name) else None


def state_transparent(state):
    if not is_dict(state):
        return False
    if isinstance(entry(state, '/SMask'), pikepdf.Dictionary):
        return True
    if alpha_transparent(entry(state, '/ca')) or alpha_transparent(entry(state, '/CA')):
        return True
    mode = blend_mode(entry(state, '/BM'))
    return mode is not None and mode not in ('/Normal', '/Compatible')


class Walk:
    def __init__(self):
        self.met = set()
        self.kept = []

    def first_visit(self, obj):
        key = obj.objgen if obj.objgen != (0, 0) else id(obj)
        if key in self.met:
            return False
        self.met.add(key)
        # A direct object is known by its wrapper's identity, which Python
        # gives to a new wrapper once the old one is gone: keep it.
        self.kept.append(obj)
        return True

    def image(self, image):
        if isinstance(entry(image, '/SMask'), pikepdf.Stream):
            return True
        in_data = entry(image, '/SMaskInData')
        try:
            return in_data is not None and int(in_data) > 0
        except Exception:
            return False

    def form(self, form):
        if not isinstance(form, pikepdf.Stream) or not self.first_visit(form):
            return False
        if self.resources(entry(form, '/Resources')):
            return True
        return entry(entry(form, '/Group'), '/S') == pikepdf.Name('/Transparency')

    def pattern(self, pattern):
        kind = entry(pattern, '/PatternType')
        if not isinstance(kind, int):
            return False
        if kind == 1:
            return self.form(pattern)
        return state_transparent(entry(pattern, '/ExtGState'))

    def xobject(self, xobject):
        subtype = entry(xobject, '/Subtype')
        if subtype == pikepdf.Name('/Form'):
            return self.form(xobject)
        if subtype == pikepdf.Name('/Image'):
            return self.image(xobject)
        return False

    def font(self, font):
        procedures = entry(font, '/CharProcs')
        if not isinstance(procedures, pikepdf.Dictionary) or not self.first_visit(font):
            return False
        return self.resources(entry(font, '/Resources')) or any(self.form(p) for p in values(procedures))

    def resources(self, resources):
        if not isinstance(resources, pikepdf.Dictionary) or not self.first_visit(resources):
            return False
        return (any(state_transparent(s) for s in values(entry(resources, '/ExtGState')))
                or any(self.pattern(p) for p in values(entry(resources, '/Pattern')))
                or any(self.xobject(x) for x in values(entry(resources, '/XObject')))
                or any(self.font(f) for f in values(entry(resources, '/Font'))))

    def page(self, page):
        node, resources = page, None
        for _ in range(64):
            resources = entry(node, '/Resources')
            if resources is not None or entry(node, '/Parent') is None:
                break
            node = entry(node, '/Parent')
        if self.resources(resources):
            return True
        annotations = entry(page, '/Annots')
        for annotation in annotations if isinstance(annotations, pikepdf.Array) else []:
            for appearance in values(entry(annotation, '/AP')):
                if isinstance(appearance, pikepdf.Stream):
                    if self.form(appearance):
                        return True
                elif isinstance(appearance, pikepdf.Dictionary):
                    if any(self.form(state) for state in values(appearance)):
                        return True
        return False


def walk(name, answers):
    with pikepdf.open(name) as pdf:
        for page in pdf.pages:
            answers.append(1 if Walk().page(page.obj) else 0)


def main():
    sys.setrecursionlimit(20000)
    if sys.argv[1] != '--each':
        answers = []
        try:
            walk(sys.argv[1], answers)
        finally:
            print(''.join('%d\n' % answer for answer in answers), end='')
        return
    for name in sys.argv[2:]:
        answers = []
        try:
            walk(name, answers)
        except Exception:
            pass  # the answers as far as the walk went, as a run on the file alone prints
        print(len(answers))
        print(''.join('%d\n' % answer for answer in answers), end='', flush=True)


if __name__ == '__main__':
    main()

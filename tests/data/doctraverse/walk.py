#!/usr/bin/env python3
"""Prints what a walk over a PDF file's pages meets, read with pikepdf, for
the document traverser's tests.

Usage: walk.py FILE.pdf...     (needs the Debian package python3-pikepdf)

For each file a line "file PATH", then one line per resource and content
stream, in no particular order (the tests sort both sides):
    dr CATEGORY NAME            the interactive form's default resources
    node NUMBER CATEGORY NAME   a page-tree node's own resources
    page N CATEGORY NAME        page N's own resources
    ap N CATEGORY NAME          resources of the normal appearance of an
                                annotation of page N
    content N NUMBER            a content stream of page N
"""
import sys

import pikepdf


def resources(prefix, dictionary):
    if not isinstance(dictionary, pikepdf.Dictionary):
        return
    for category in dictionary.keys():
        entries = dictionary[category]
        if isinstance(entries, pikepdf.Dictionary):
            for name in entries.keys():
                print(prefix, category[1:], name[1:])


def normal_appearance(annot):
    appearances = annot.get('/AP')
    normal = appearances.get('/N') if isinstance(appearances, pikepdf.Dictionary) else None
    if not isinstance(normal, pikepdf.Dictionary) or isinstance(normal, pikepdf.Stream) or not normal.keys():
        return normal
    state = annot.get('/AS')
    if not isinstance(state, pikepdf.Name):
        state = annot.get('/V')
    if isinstance(state, pikepdf.Name) and isinstance(normal.get(str(state)), pikepdf.Stream):
        return normal[str(state)]
    return normal[list(normal.keys())[0]]


def contents(number, value):
    if isinstance(value, pikepdf.Stream):
        print('content', number, value.objgen[0])
    elif isinstance(value, pikepdf.Array):
        for element in value:
            contents(number, element)


def page(number, node):
    resources(f'page {number}', node.get('/Resources'))
    contents(number, node.get('/Contents'))
    for annot in node.get('/Annots', []):
        form = normal_appearance(annot)
        if isinstance(form, pikepdf.Stream):
            resources(f'ap {number}', form.get('/Resources'))


def walk(node, counter):
    if node.get('/Type') == '/Page':
        counter[0] += 1
        page(counter[0], node)
        return
    resources(f'node {node.objgen[0]}', node.get('/Resources'))
    for kid in node.get('/Kids', []):
        walk(kid, counter)


def main(path):
    print('file', path)
    with pikepdf.open(path, inherit_page_attributes=False) as pdf:
        form = pdf.Root.get('/AcroForm')
        if isinstance(form, pikepdf.Dictionary):
            resources('dr', form.get('/DR'))
        walk(pdf.Root.Pages, [0])


if __name__ == '__main__':
    for argument in sys.argv[1:]:
        main(argument)

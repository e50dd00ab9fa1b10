#!/usr/bin/env python3
"""Writes the document traverser's fixtures with pikepdf (Debian's
python3-pikepdf):

  resources.pdf  resources on the root and an intermediate node that pages
                 inherit, a font shared by two pages, the interactive form's
                 default resources, a page whose Contents is an array of two
                 streams, and a check box whose appearance dictionary holds
                 the states Off and Yes (AS Yes) with different resources.
  dparts.pdf     PDF 2.0 document parts: a root node whose DParts holds groups
                 of three and two nodes, the first of them with two children
                 of its own; Start and End pages, DPM dictionaries,
                 NodeNameList and RecordLevel. The last node names itself in
                 its DParts, and a grandchild names the root node.

Usage: make_fixtures.py FOLDER
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream


def form(pdf, resources):
    return pdf.make_indirect(Stream(pdf, b'q Q', Type=Name.XObject, Subtype=Name.Form,
                                    BBox=Array([0, 0, 10, 10]), Resources=resources))


def font(pdf, base):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name('/' + base)))


def page(pdf, parent, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.Page, Parent=parent, MediaBox=Array([0, 0, 200, 200]),
                                        **entries))


def content(pdf, text):
    return pdf.make_indirect(Stream(pdf, text))


def resources_pdf(path):
    pdf = pikepdf.new()
    helvetica = font(pdf, 'Helvetica')
    courier = font(pdf, 'Courier')
    root = pdf.Root.Pages
    root.Resources = Dictionary(Font=Dictionary(F0=helvetica), ProcSet=Array([Name.PDF]))
    node = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=root, Kids=Array(), Count=2,
                                        Resources=Dictionary(XObject=Dictionary(Fm0=form(pdf, Dictionary())))))
    first = page(pdf, node, Contents=content(pdf, b'BT /F0 12 Tf ET'))
    second = page(pdf, node, Resources=Dictionary(Font=Dictionary(F0=helvetica, F1=courier)),
                  Contents=Array([content(pdf, b'q'), content(pdf, b'Q')]))
    node.Kids = Array([first, second])
    third = page(pdf, root, Resources=Dictionary(Font=Dictionary(F1=courier)),
                 Contents=content(pdf, b'BT /F1 10 Tf ET'))
    off = form(pdf, Dictionary(Font=Dictionary(ZaDb=font(pdf, 'ZapfDingbats'))))
    yes = form(pdf, Dictionary(XObject=Dictionary(Check=form(pdf, Dictionary())), Font=Dictionary(ZaDb=courier)))
    box = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Btn, T=pikepdf.String('box'),
                                       Rect=Array([10, 10, 30, 30]), AS=Name.Yes, V=Name.Yes,
                                       AP=Dictionary(N=Dictionary(Off=off, Yes=yes)), P=third))
    note = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([40, 40, 60, 60]),
                                        AP=Dictionary(N=form(pdf, Dictionary(ExtGState=Dictionary(
                                            GS0=Dictionary(CA=0.5)))))))
    third.Annots = Array([box, note])
    root.Kids = Array([node, third])
    root.Count = 3
    pdf.Root.AcroForm = Dictionary(Fields=Array([box]), DR=Dictionary(Font=Dictionary(Helv=helvetica,
                                                                                       ZaDb=courier)))
    pdf.save(path, static_id=True, object_stream_mode=pikepdf.ObjectStreamMode.disable)


def part(pdf, start, end, title, **entries):
    return pdf.make_indirect(Dictionary(Type=Name.DPart, Start=start, End=end,
                                        DPM=Dictionary(Title=pikepdf.String(title)), **entries))


def dparts_pdf(path):
    pdf = pikepdf.new()
    for number in range(6):
        pdf.add_blank_page(page_size=(200, 200))
        pdf.pages[number].Contents = content(pdf, f'% page {number + 1}'.encode())
    pages = [pdf.pages[number].obj for number in range(6)]
    root_node = pdf.make_indirect(Dictionary(Type=Name.DPart))
    first_a = part(pdf, pages[0], pages[0], '1.a', Parent=root_node)
    first_b = part(pdf, pages[1], pages[1], '1.b', Parent=root_node, DParts=Array([Array([root_node])]))
    first = part(pdf, pages[0], pages[1], '1', Parent=root_node, DParts=Array([Array([first_a, first_b])]))
    second = part(pdf, pages[2], pages[2], '2', Parent=root_node)
    third = part(pdf, pages[3], pages[3], '3', Parent=root_node)
    fourth = part(pdf, pages[4], pages[4], '4', Parent=root_node)
    fifth = part(pdf, pages[5], pages[5], '5', Parent=root_node)
    fifth.DParts = Array([Array([fifth])])
    root_node.DParts = Array([Array([first, second, third]), Array([fourth, fifth])])
    pdf.Root.DPartRoot = Dictionary(Type=Name.DPartRoot, DPartRootNode=root_node, RecordLevel=1,
                                    NodeNameList=Array([Name.Chapter, Name.Section]))
    pdf.save(path, static_id=True, min_version='2.0', force_version='2.0',
             object_stream_mode=pikepdf.ObjectStreamMode.disable)


if __name__ == '__main__':
    resources_pdf(f'{sys.argv[1]}/resources.pdf')
    dparts_pdf(f'{sys.argv[1]}/dparts.pdf')

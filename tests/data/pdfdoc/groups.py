#!/usr/bin/python3
"""Transparency groups and a luminosity soft mask, written and read with
pikepdf (Debian package python3-pikepdf), for the peer test of new groups.

  groups.py pages OUT   writes the pages the test draws through the document
                        adapter, with the same dictionaries and operators:
                        pages 1 to 4 a yellow backdrop and a group of options
                        0 to 3 (1 isolated, 2 knockout) in DeviceRGB holding
                        a red and a blue square that overlap, each with fill
                        alpha 0.6 and blend mode Multiply; page 5 a blue
                        square under a luminosity soft mask whose group
                        fills the left half white and the right half gray 0.3.
  groups.py read FILE   prints, for each page of FILE, one line per group it
                        paints and one per soft mask it sets:
                          page P group S s I i K k CS c
                          page P mask S s G g
                        with i and k 1 for true and 0 for false or absent, c
                        the colour space name or '-', and g 1 when G is a
                        transparency group.
"""
import sys

import pikepdf
from pikepdf import Dictionary, Name


def squares(pdf):
    state = pdf.make_indirect(Dictionary(Type=Name.ExtGState, ca=0.6, BM=Name.Multiply))
    return state, (b'/GS0 gs 1 0 0 rg 20 20 100 100 re f\n'
                   b'0 0 1 rg 80 80 100 100 re f\n')


def pages(path):
    pdf = pikepdf.new()
    for options in range(4):
        state, content = squares(pdf)
        group = Dictionary(S=Name.Transparency, CS=Name.DeviceRGB)
        if options & 1:
            group.I = True
        if options & 2:
            group.K = True
        form = pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 200, 200],
                               Group=group, Resources=Dictionary(ExtGState=Dictionary(GS0=state)))
        page = pdf.add_blank_page(page_size=(200, 200))
        page.Resources = Dictionary(XObject=Dictionary(X0=form))
        page.Contents = pdf.make_stream(b'0.9 0.9 0.2 rg 0 0 200 200 re f\n/X0 Do\n')
    mask_group = pdf.make_stream(b'1 1 1 rg 0 0 100 200 re f\n0.3 0.3 0.3 rg 100 0 100 200 re f\n',
                                 Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 200, 200],
                                 Group=Dictionary(S=Name.Transparency, CS=Name.DeviceRGB))
    mask = pdf.make_indirect(Dictionary(Type=Name.Mask, S=Name.Luminosity, G=mask_group))
    page = pdf.add_blank_page(page_size=(200, 200))
    page.Resources = Dictionary(ExtGState=Dictionary(GS0=Dictionary(SMask=mask)))
    page.Contents = pdf.make_stream(b'/GS0 gs 0 0 1 rg 0 0 200 200 re f\n')
    pdf.save(path, static_id=True)


def flag(group, key):
    return 1 if group.get(key) is True else 0


def read(path):
    pdf = pikepdf.open(path)
    for number, page in enumerate(pdf.pages, 1):
        resources = page.obj.get(Name.Resources, Dictionary())
        forms = resources.get(Name.XObject, Dictionary())
        for form in (forms[key] for key in forms.keys()):
            group = form.get(Name.Group)
            if group is None:
                continue
            space = group.get(Name.CS)
            print('page %d group S %s I %d K %d CS %s' % (number, group.get(Name.S), flag(group, Name.I),
                                                          flag(group, Name.K),
                                                          space if space is not None else '-'))
        states = resources.get(Name.ExtGState, Dictionary())
        for state in (states[key] for key in states.keys()):
            mask = state.get(Name.SMask)
            if not isinstance(mask, Dictionary):
                continue
            g = mask.get(Name.G)
            transparency = g is not None and g.get(Name.Group, Dictionary()).get(Name.S) == Name.Transparency
            print('page %d mask S %s G %d' % (number, mask.get(Name.S), 1 if transparency else 0))


if __name__ == '__main__':
    if sys.argv[1] == 'pages':
        pages(sys.argv[2])
    else:
        read(sys.argv[2])

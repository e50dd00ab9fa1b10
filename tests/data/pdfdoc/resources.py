#!/usr/bin/python3
"""Resources dictionaries, made and walked with pikepdf.

  resources.py make FILE   writes FILE, one resources dictionary per page:
                           1  ProcSet; Font: a Type 1 and a Type 3 font;
                              XObject: an image, an image mask and a form;
                              ColorSpace: a Pattern space over DeviceRGB
                           2  ExtGState: a state with TR, HT, BG, UCR, Font
                              and LW
                           3  a category Foo of three entries
                           4  no resources
                           5  every category: ColorSpace (CalGray, the name
                              DeviceCMYK, a Pattern space without base),
                              Shading (an axial one and one of ShadingType
                              9), Pattern, XObject (an image, a dictionary
                              that claims to be an image but is no stream,
                              an image mask, a PostScript XObject and a
                              form), Font (Helvetica, a direct CID font
                              without its Type 0 font, Courier), Properties,
                              ExtGState and ProcSet
                           The form of page 1 and the Type 3 font have
                           resources of their own.
  resources.py read FILE... prints, after a line "file FILE", for each
                           resources dictionary of each FILE that pikepdf
                           opens (those of pages, inherited ones included,
                           and those of form XObjects, tiling patterns and
                           Type 3 fonts), a line "owner page N" or "owner
                           obj N G", then one line per entry of the
                           categories the extractor converts:
  entry CATEGORY KEY KIND
where KIND is "cs NAME" (the colour-space family, a Pattern space's base),
"shading T" (its ShadingType), "image N" or "mask N" (N the object number, 0
for a direct object), "font N", "passed" for an entry that cannot be
converted and is logged, and "skip" for one passed over without a record
(forms, PostScript XObjects, Type 3 fonts, a Pattern space without base).

Needs python3-pikepdf (Debian).
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

CONVERTED = ('/ColorSpace', '/Shading', '/XObject', '/Font')
FAMILIES = ('/DeviceGray', '/DeviceRGB', '/DeviceCMYK', '/CalGray', '/CalRGB', '/Lab', '/ICCBased',
            '/Indexed', '/Separation', '/DeviceN')


def image(pdf, mask=False):
    if mask:
        return pdf.make_stream(b'\x00', Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                               ImageMask=True)
    return pdf.make_stream(b'\x80\x40\x20', Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                           ColorSpace=Name.DeviceRGB, BitsPerComponent=8)


def simple_font(pdf, base):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name('/' + base)))


def type3_font(pdf):
    glyph = pdf.make_stream(b'500 0 0 0 500 500 d1 0 0 500 500 re f')
    return pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 500, 500], FontMatrix=[0.001, 0, 0, 0.001, 0, 0],
        CharProcs=Dictionary(a=glyph), Encoding=Dictionary(Differences=[97, Name.a]), FirstChar=97,
        LastChar=97, Widths=[500], Resources=Dictionary(ColorSpace=Dictionary(C=Name.DeviceRGB))))


def form(pdf):
    return pdf.make_stream(b'BT /F 12 Tf (x) Tj ET', Type=Name.XObject, Subtype=Name.Form,
                           BBox=[0, 0, 10, 10],
                           Resources=Dictionary(Font=Dictionary(F=simple_font(pdf, 'Times-Roman'))))


def make(path):
    pdf = pikepdf.new()
    axial = pdf.make_indirect(Dictionary(
        ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[0, 0, 10, 0],
        Function=Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 0, 0], C1=[0, 0, 1], N=1)))
    pages = [
        Dictionary(ProcSet=[Name.PDF, Name.ImageC],
                   Font=Dictionary(F1=simple_font(pdf, 'Helvetica'), F2=type3_font(pdf)),
                   XObject=Dictionary(Im=image(pdf), Mk=image(pdf, True), Fm=form(pdf)),
                   ColorSpace=Dictionary(P=Array([Name.Pattern, Name.DeviceRGB]))),
        Dictionary(ExtGState=Dictionary(GS=Dictionary(
            TR=Name.Identity, HT=Name.Default, BG=Name.Default, UCR=Name.Default,
            Font=[simple_font(pdf, 'Helvetica'), 12], LW=2))),
        Dictionary(Foo=Dictionary(A=1, B=2, C=3)),
        None,
        Dictionary(
            ColorSpace=Dictionary(CS1=Array([Name.CalGray, Dictionary(WhitePoint=[0.95, 1, 1.09])]),
                                  CS2=Name.DeviceCMYK, CS3=Array([Name.Pattern])),
            Shading=Dictionary(Sh1=axial, Sh2=Dictionary(ShadingType=9, ColorSpace=Name.DeviceRGB)),
            Pattern=Dictionary(P1=Dictionary(PatternType=2, Shading=axial)),
            XObject=Dictionary(Im1=image(pdf), Im2=pdf.make_indirect(Dictionary(
                Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1)), Im3=image(pdf, True),
                Im4=pdf.make_stream(b'0 0 moveto', Type=Name.XObject, Subtype=Name.PS), Im5=form(pdf)),
            Font=Dictionary(F1=simple_font(pdf, 'Helvetica'),
                            F2=Dictionary(Type=Name.Font, Subtype=Name.CIDFontType2, BaseFont=Name.Courier),
                            F3=simple_font(pdf, 'Courier')),
            Properties=Dictionary(MC1=Dictionary(Type=Name.OCG, Name=pikepdf.String('layer'))),
            ExtGState=Dictionary(GS1=Dictionary(CA=0.5)),
            ProcSet=[Name.PDF]),
    ]
    for resources in pages:
        page = pdf.add_blank_page(page_size=(100, 100))
        if resources is None:
            del page.Resources
        else:
            page.Resources = resources
    pdf.save(path, static_id=True)


def number(obj):
    return obj.objgen[0] if obj.is_indirect else 0


def color_space(value):
    if isinstance(value, Name):
        family, base = str(value), None
    elif isinstance(value, Array) and len(value) > 0 and isinstance(value[0], Name):
        family, base = str(value[0]), value[1] if len(value) > 1 else None
    else:
        return 'skip'
    if family == '/Pattern':
        return color_space(base) if base is not None else 'skip'
    return 'cs ' + family[1:] if family in FAMILIES else 'skip'


def shading(value):
    if not isinstance(value, (Dictionary, pikepdf.Stream)):
        return 'passed'
    kind = value.get('/ShadingType')
    if not isinstance(kind, int) or not 1 <= kind <= 7 or (kind >= 4 and '/Function' in value):
        return 'passed'
    return 'shading %d' % kind


def xobject(value):
    if not isinstance(value, (Dictionary, pikepdf.Stream)):
        return 'skip'
    subtype = value.get('/Subtype')
    if subtype != Name.Image:
        return 'skip'
    if not isinstance(value, pikepdf.Stream):
        return 'passed'
    mask = value.get('/ImageMask', value.get('/IM', False))
    return ('mask %d' if bool(mask) else 'image %d') % number(value)


def font(value):
    if not isinstance(value, Dictionary):
        return 'passed'
    subtype = value.get('/Subtype')
    if subtype == Name.Type3:
        return 'skip'
    if subtype in (Name.CIDFontType0, Name.CIDFontType2):
        return 'passed'
    return 'font %d' % number(value)


KINDS = {'/ColorSpace': color_space, '/Shading': shading, '/XObject': xobject, '/Font': font}


def walk(resources):
    for category in sorted(resources.keys()):
        entries = resources[category]
        if category not in CONVERTED or not isinstance(entries, Dictionary):
            continue
        for key in sorted(entries.keys()):
            print('entry %s %s %s' % (category[1:], key[1:], KINDS[category](entries[key])))


def inherited_resources(page):
    node, seen = page, 0
    while isinstance(node, Dictionary) and seen < 64:
        if '/Resources' in node:
            return node.Resources
        node, seen = node.get('/Parent'), seen + 1
    return None


def owners(pdf):
    for number_, page in enumerate(pdf.pages, 1):
        resources = inherited_resources(page.obj)
        if isinstance(resources, Dictionary):
            yield 'page %d' % number_, resources
    for obj in pdf.objects:
        if not isinstance(obj, (Dictionary, pikepdf.Stream)) or not isinstance(obj.get('/Resources'),
                                                                                Dictionary):
            continue
        form_ = obj.get('/Subtype') == Name.Form and isinstance(obj, pikepdf.Stream)
        tiling = obj.get('/PatternType') == 1 and isinstance(obj, pikepdf.Stream)
        type3 = obj.get('/Type') == Name.Font and obj.get('/Subtype') == Name.Type3
        if form_ or tiling or type3:
            yield 'obj %d %d' % obj.objgen, obj.Resources


def read(paths):
    for path in paths:
        try:
            pdf = pikepdf.open(path)
            found = list(owners(pdf))
        except Exception:
            continue
        print('file ' + path)
        for owner, resources in found:
            print('owner ' + owner)
            walk(resources)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    else:
        read(sys.argv[2:])

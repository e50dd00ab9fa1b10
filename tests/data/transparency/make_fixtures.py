#!/usr/bin/python3
"""Makes rows.pdf: one page for each kind of object the PDF/A transparency
test looks at, each with one trait that makes it transparent or keeps it
opaque, and rows.txt, the expected answer of each page (1 transparent, 0
not) with its name. Needs python3-pikepdf.

Usage: make_fixtures.py   (writes beside itself)
"""
import os

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()
rows = []


def form(resources=None, group=None, content=b'q Q'):
    stream = Stream(pdf, content)
    stream.Type, stream.Subtype, stream.BBox = Name.XObject, Name.Form, [0, 0, 10, 10]
    if resources is not None:
        stream.Resources = resources
    if group is not None:
        stream.Group = group
    return pdf.make_indirect(stream)


def image(**entries):
    stream = Stream(pdf, b'\x00')
    stream.Type, stream.Subtype = Name.XObject, Name.Image
    stream.Width, stream.Height, stream.BitsPerComponent, stream.ColorSpace = 1, 1, 8, Name.DeviceGray
    for key, value in entries.items():
        stream[Name('/' + key)] = value
    return pdf.make_indirect(stream)


def page(name, transparent, resources=None, **entries):
    dictionary = Dictionary(Type=Name.Page, MediaBox=[0, 0, 10, 10])
    if resources is not None:
        dictionary.Resources = resources
    for key, value in entries.items():
        dictionary[Name('/' + key)] = value
    pdf.pages.append(pikepdf.Page(pdf.make_indirect(dictionary)))
    rows.append(f'{int(transparent)} {name}')


def state(**entries):
    return Dictionary(ExtGState=Dictionary(G=Dictionary(**entries)))


page('ExtGState opaque', False, state(ca=1.0, CA=1, BM=Name.Normal, SMask=Name('/None')))
page('ExtGState SMask dictionary', True, state(SMask=Dictionary(S=Name.Alpha, G=form())))
page('ExtGState ca 0.5', True, state(ca=0.5))
page('ExtGState CA 0.999', True, state(CA=0.999))
page('ExtGState ca a name', True, state(ca=Name('/Half')))
page('ExtGState BM Multiply', True, state(BM=Name.Multiply))
page('ExtGState BM Compatible', False, state(BM=Name.Compatible))
page('ExtGState BM [Multiply]', True, state(BM=Array([Name.Multiply])))
page('ExtGState BM [Multiply Normal]', True, state(BM=Array([Name.Multiply, Name.Normal])))
page('ExtGState BM [Unknown Screen]', True, state(BM=Array([Name('/Unknown'), Name.Screen])))
page('ExtGState BM [Unknown Normal]', False, state(BM=Array([Name('/Unknown'), Name.Normal])))
page('image SMask', True, Dictionary(XObject=Dictionary(I=image(SMask=image()))))
page('image SMaskInData 1', True, Dictionary(XObject=Dictionary(I=image(SMaskInData=1))))
page('image SMaskInData 0', False, Dictionary(XObject=Dictionary(I=image(SMaskInData=0))))
page('form transparency group', True,
     Dictionary(XObject=Dictionary(F=form(group=Dictionary(S=Name.Transparency)))))
page('form isolated group of another kind', False, Dictionary(XObject=Dictionary(F=form(group=Dictionary(S=Name('/Other'))))))
page('form with transparent resources', True, Dictionary(XObject=Dictionary(F=form(state(CA=0.3)))))
tiling = form(state(ca=0.2))
tiling.PatternType, tiling.PaintType, tiling.TilingType, tiling.XStep, tiling.YStep = 1, 1, 1, 10, 10
del tiling['/Type'], tiling['/Subtype']
page('tiling pattern', True, Dictionary(Pattern=Dictionary(P=tiling)))
shading = Dictionary(ShadingType=2, ColorSpace=Name.DeviceGray, Coords=[0, 0, 1, 0],
                     Function=Dictionary(FunctionType=2, Domain=[0, 1], N=1))
page('shading pattern with ExtGState ca', True,
     Dictionary(Pattern=Dictionary(P=pdf.make_indirect(Dictionary(PatternType=2, Shading=shading,
                                                                    ExtGState=Dictionary(ca=0.5))))))
page('shading pattern opaque', False,
     Dictionary(Pattern=Dictionary(P=pdf.make_indirect(Dictionary(PatternType=2, Shading=shading)))))
glyph = pdf.make_indirect(Stream(pdf, b'0 0 d0 /I Do'))
glyph.Resources = Dictionary(XObject=Dictionary(I=image(SMaskInData=1)))
type3 = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 1, 1],
                                     FontMatrix=[1, 0, 0, 1, 0, 0], CharProcs=Dictionary(a=glyph),
                                     Encoding=Dictionary(Differences=[97, Name.a]), FirstChar=97, LastChar=97,
                                     Widths=[1]))
page('Type 3 glyph with soft-masked image', True, Dictionary(Font=Dictionary(F=type3)))
appearance = Dictionary(N=Dictionary(Off=form(), On=form(state(ca=0.5))))
page('annotation appearance state with ca', True,
     Annots=Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=[0, 0, 5, 5],
                                                AP=appearance))]))
page('page group only', False, Group=Dictionary(S=Name.Transparency, CS=Name.DeviceRGB))

# Hostile graphs, which must end: a Type 3 font naming itself, two naming
# each other, a tiling pattern painting itself, forty forms each drawing the
# next under two names (2^40 paths).
def type3_font(resources):
    procedure = pdf.make_indirect(Stream(pdf, b'0 0 d0'))
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type3, FontBBox=[0, 0, 1, 1],
                                        FontMatrix=[1, 0, 0, 1, 0, 0], CharProcs=Dictionary(a=procedure)))
    procedure.Resources = resources(font)
    font.Resources = resources(font)
    return font


page('self-naming Type 3 font', False, Dictionary(Font=Dictionary(F=type3_font(lambda f: Dictionary(Font=Dictionary(F=f))))))
first = type3_font(lambda f: Dictionary())
second = type3_font(lambda f: Dictionary(Font=Dictionary(F=first)))
first.Resources = Dictionary(Font=Dictionary(G=second))
page('two Type 3 fonts naming each other', False, Dictionary(Font=Dictionary(F=first)))
looping = form()
looping.PatternType, looping.PaintType, looping.TilingType, looping.XStep, looping.YStep = 1, 1, 1, 10, 10
looping.Resources = Dictionary(Pattern=Dictionary(P=looping))
page('tiling pattern painting itself', False, Dictionary(Pattern=Dictionary(P=looping)))
chain = form(group=Dictionary(S=Name.Transparency))
for _ in range(39):
    chain = form(Dictionary(XObject=Dictionary(A=chain, B=chain)))
page('forty forms drawing the next twice, the last with a group', True, Dictionary(XObject=Dictionary(F=chain)))

pdf.save(os.path.join(here, 'rows.pdf'), static_id=True)
with open(os.path.join(here, 'rows.txt'), 'w') as out:
    out.write('\n'.join(rows) + '\n')

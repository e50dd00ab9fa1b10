#!/usr/bin/python3
"""Shadings and form XObjects, made and read back with pikepdf.

  shadings.py make FILE    writes FILE: function-based, axial and radial
                           shadings (with Background, BBox, AntiAlias,
                           Extend, Domain and Matrix where they apply) on
                           pages of their own, and forms: transparency
                           groups with I, K and a CS, a plain form, a form
                           whose Group is no transparency group, with
                           Matrix and without Resources;
  shadings.py read FILE... prints, after a line "file FILE", one line for
                           every shading and form object of each FILE that
                           has one, what a reader has to answer, defaults
                           filled in as the file format gives them (files
                           that pikepdf cannot open are passed over);
  shadings.py page FILE N OUT
                           writes OUT: a page of FILE's first page size that
                           paints shading object N with sh, the reference
                           for a shading painted by another writer.

meshes.pdf (types 4 to 7) is made by ghostscript from meshes.ps.

Lines of read, numbers as %.17g, '-' for an absent entry:
  N shading T n C bg ... bbox ... aa A <by type>
    1: domain L R B T matrix A B C D E F
    2, 3: coords X0 Y0 X1 Y1 radii R0 R1|- domain T0 T1 extend E0 E1
    4 to 7: bits C P F decode ...|- data LENGTH FNV
    a mesh with a Function: "refused"
  N form group G options O bbox ... matrix ... cs C|- resources own|parent
         content LENGTH FNV
where C is the colour space's number of components and FNV the 32-bit
FNV-1a hash of the decoded data.

Needs python3-pikepdf (Debian).
"""
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

COMPONENTS = {'/DeviceGray': 1, '/DeviceRGB': 3, '/DeviceCMYK': 4, '/G': 1, '/RGB': 3, '/CMYK': 4,
              '/CalGray': 1, '/CalRGB': 3, '/Lab': 3, '/Indexed': 1, '/Separation': 1}


def number(value):
    return '%.17g' % float(value)


def numbers(values):
    return ' '.join(number(v) for v in values)


def fnv(data):
    value = 0x811C9DC5
    for byte in data:
        value = ((value ^ byte) * 0x01000193) & 0xFFFFFFFF
    return '%d %08x' % (len(data), value)


def components(space):
    if isinstance(space, Name):
        return COMPONENTS[str(space)]
    family = str(space[0])
    if family == '/ICCBased':
        return int(space[1].N)
    if family == '/DeviceN':
        return len(space[1])
    return COMPONENTS[family]


# Every function has a Range: copies of functions without one are written
# with an empty Range, which readers take for no outputs.
def exponential(c0, c1):
    return Dictionary(FunctionType=2, Domain=[0, 1], Range=[0, 1] * len(c0), C0=c0, C1=c1, N=1)


def make(path):
    pdf = pikepdf.new()
    rainbow = pdf.make_indirect(Dictionary(
        FunctionType=3, Domain=[0, 1], Range=[0, 1] * 3, Bounds=[0.5], Encode=[0, 1, 0, 1],
        Functions=[exponential([1, 0, 0], [0, 1, 0]), exponential([0, 1, 0], [0, 0, 1])]))
    spot = Array([Name.Separation, Name.Spot, Name.DeviceCMYK, exponential([0, 0, 0, 0], [0, 0.8, 0.2, 0])])
    program = pikepdf.Stream(pdf, b'{ 2 copy mul 3 1 roll }')
    program.FunctionType, program.Domain, program.Range = 4, [0, 2, -1, 1], [0, 1, 0, 1, 0, 1]
    average = pikepdf.Stream(pdf, b'{ add 2 div }')
    average.FunctionType, average.Domain, average.Range = 4, [0, 1, 0, 1], [0, 1]
    shadings = [
        Dictionary(ShadingType=1, ColorSpace=Name.DeviceRGB, Domain=[0, 2, -1, 1],
                   Matrix=[90, 0, 0, 90, 10, 100], Function=pdf.make_indirect(program),
                   Background=[0.2, 0.2, 0.2], AntiAlias=True),
        Dictionary(ShadingType=1, ColorSpace=Name.DeviceGray, Function=pdf.make_indirect(average),
                   Matrix=[200, 0, 0, 200, 0, 0],
                   BBox=[20, 20, 180, 180]),
        Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[20, 30, 180, 170],
                   Function=rainbow, Extend=[True, False], Background=[0, 0, 1]),
        Dictionary(ShadingType=2, ColorSpace=spot, Coords=[0, 100, 200, 100], Domain=[0.2, 0.8],
                   Function=exponential([0], [1]), Extend=[True, True], AntiAlias=False),
        Dictionary(ShadingType=3, ColorSpace=Name.DeviceCMYK, Coords=[70, 70, 5, 110, 120, 90],
                   Function=exponential([0, 0.5, 1, 0], [1, 0, 0, 0]), Extend=[False, True],
                   BBox=[0, 0, 200, 150]),
        Dictionary(ShadingType=3, ColorSpace=Name.DeviceRGB, Coords=[100, 100, 80, 100, 100, 0],
                   Domain=[1, 0], Function=rainbow),
    ]
    for shading in shadings:
        page = pdf.add_blank_page(page_size=(200, 200))
        page.Resources = Dictionary(Shading=Dictionary(Sh0=pdf.make_indirect(shading)))
        page.Contents = pdf.make_stream(b'/Sh0 sh\n')
    forms = [
        Dictionary(Type=Name.Group, S=Name.Transparency, I=True, K=False, CS=Name.DeviceRGB),
        Dictionary(Type=Name.Group, S=Name.Transparency, K=True,
                   CS=Array([Name.CalGray, Dictionary(WhitePoint=[0.9505, 1, 1.089])])),
        Dictionary(Type=Name.Group, S=Name.Transparency),
        Dictionary(Type=Name.Group, S=Name.Other, I=True, K=True),
        None,
    ]
    page = pdf.add_blank_page(page_size=(200, 200))
    names = Dictionary()
    content = b''
    for index, group in enumerate(forms):
        form = pdf.make_stream(b'0 0 1 rg 0 0 40 40 re f\n', Type=Name.XObject, Subtype=Name.Form,
                               BBox=[0, 0, 40, 40])
        if index != 4:
            form.BBox = [-5, 0, 45 + index, 40]
            form.Matrix = [1, 0, 0, 1, 10 * index, 5]
        if group is not None:
            form.Group = group
        names[Name('/Fm%d' % index)] = form
        content += b'q 1 0 0 1 %d 20 cm /Fm%d Do Q\n' % (index * 40, index)
    page.Resources = Dictionary(XObject=names)
    page.Contents = pdf.make_stream(content)
    pdf.save(path, static_id=True)


def optional(values):
    return numbers(values) if values is not None else '-'


def elements(array, count, default):
    values = [float(v) for v in array] if array is not None else []
    return values[:count] + default[len(values):count]


def describe_shading(shading):
    kind = int(shading.get(Name.ShadingType, 0))
    if kind >= 4 and Name.Function in shading:
        return 'refused'
    count = components(shading.ColorSpace)
    background = shading.get(Name.Background)
    if background is not None:
        background = elements(background, count, [0.0] * count)
    box = shading.get(Name.BBox)
    if box is not None:
        box = [min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]), max(box[1], box[3])]
    line = 'shading %d n %d bg %s bbox %s aa %d' % (kind, count, optional(background), optional(box),
                                                   bool(shading.get(Name.AntiAlias, False)))
    if kind == 1:
        matrix = shading.get(Name.Matrix)
        matrix = [float(v) for v in matrix] if matrix is not None and len(matrix) == 6 else [1, 0, 0, 1, 0, 0]
        line += ' domain %s matrix %s' % (numbers(elements(shading.get(Name.Domain), 4, [0, 1, 0, 1])),
                                          numbers(matrix))
    elif kind in (2, 3):
        coords = [float(v) for v in shading.Coords]
        at = 2 if len(coords) == 4 else 3
        ends = elements(coords, 2, [0, 0]) + elements(coords[at:], 2, [0, 0])
        radii = numbers([coords[2], coords[5]]) if len(coords) == 6 else '-'
        extend = [bool(v) for v in shading.get(Name.Extend, [])] + [False, False]
        line += ' coords %s radii %s domain %s extend %d %d' % (
            numbers(ends), radii, numbers(elements(shading.get(Name.Domain), 2, [0, 1])),
            extend[0], extend[1])
    else:
        decode = shading.get(Name.Decode)
        if decode is not None:
            decode = elements(decode, 4 + 2 * count, [0.0] * (4 + 2 * count))
        line += ' bits %d %d %d decode %s data %s' % (
            int(shading.get(Name.BitsPerCoordinate, 0)), int(shading.get(Name.BitsPerComponent, 0)),
            int(shading.get(Name.BitsPerFlag, 0)), optional(decode), fnv(shading.read_bytes()))
    return line


def describe_form(form):
    group = form.get(Name.Group)
    transparency = isinstance(group, Dictionary) and group.get(Name.S) == Name.Transparency
    options = 0
    if transparency:
        options = (1 if group.get(Name.I) is True else 0) | (2 if group.get(Name.K) is True else 0)
    box = [float(v) for v in form.get(Name.BBox, [0, 0, 0, 0])]
    box = [min(box[0], box[2]), min(box[1], box[3]), max(box[0], box[2]), max(box[1], box[3])]
    matrix = form.get(Name.Matrix)
    matrix = [float(v) for v in matrix] if matrix is not None and len(matrix) == 6 else [1, 0, 0, 1, 0, 0]
    space = components(group.CS) if transparency and Name.CS in group else '-'
    resources = 'own' if isinstance(form.get(Name.Resources), Dictionary) else 'parent'
    return 'form group %d options %d bbox %s matrix %s cs %s resources %s content %s' % (
        transparency, options, numbers(box), numbers(matrix), space, resources, fnv(form.read_bytes()))


def read(path):
    try:
        pdf = pikepdf.open(path)
    except (pikepdf.PdfError, pikepdf.PasswordError):
        return
    lines = []
    for obj in pdf.objects:
        if not isinstance(obj, (Dictionary, pikepdf.Stream)):
            continue
        if Name.ShadingType in obj:
            lines.append('%d %s' % (obj.objgen[0], describe_shading(obj)))
        elif isinstance(obj, pikepdf.Stream) and obj.get(Name.Subtype) == Name.Form:
            lines.append('%d %s' % (obj.objgen[0], describe_form(obj)))
    if lines:
        print('file ' + path)
        print('\n'.join(lines))


def page(path, number, out):
    source = pikepdf.open(path)
    shading = source.get_object(number, 0)
    pdf = pikepdf.new()
    width, height = [float(v) for v in list(source.pages[0].MediaBox)[2:]]
    target = pdf.add_blank_page(page_size=(width, height))
    target.Resources = Dictionary(Shading=Dictionary(Sh0=pdf.copy_foreign(shading)))
    target.Contents = pdf.make_stream(b'/Sh0 sh\n')
    pdf.save(out, static_id=True)


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'read':
        for name in sys.argv[2:]:
            read(name)
    else:
        page(sys.argv[2], int(sys.argv[3]), sys.argv[4])

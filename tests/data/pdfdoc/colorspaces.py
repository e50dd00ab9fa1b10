#!/usr/bin/python3
"""Colour spaces of every family, made and read back with pikepdf.

  colorspaces.py make FILE   writes FILE: a one-page document whose catalog
                             lists the colour spaces under /Fixtures;
  colorspaces.py read FILE   prints, for each entry of /Fixtures of FILE (or,
                             without it, each numbered colour-space array of
                             FILE), what a reader of the colour space has to
                             answer, defaults filled in; a space whose
                             tint transform does not fit its colorants and
                             alternate reads as "none".

One line per colour space, the spaces it is built on indented below it:
  FAMILY n COMPONENTS <family's values>
    CalGray, CalRGB, Lab: white ... black ... gamma ... matrix ... range ...
    ICCBased: the alternate below
    Indexed: hival H lookup HEX, the base below
    Pattern: the underlying space below, if any
    Separation: name NAME, alternate and tint transform below
    DeviceN: names ..., process components ..., then alternate, tint
             transform, process space and spot colorants (spot NAME lines)
Functions are printed as functions.py read prints them; numbers as %.17g.

Needs python3-pikepdf (Debian) and the profiles of icc-profiles-free.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from functions import describe as describe_function, number, numbers  # noqa: E402

PROFILES = '/usr/share/color/icc/'
COMPONENTS = {'/DeviceGray': 1, '/G': 1, '/DeviceRGB': 3, '/RGB': 3, '/DeviceCMYK': 4, '/CMYK': 4,
              '/CalGray': 1, '/CalRGB': 3, '/Lab': 3}
FAMILIES = ('/CalGray', '/CalRGB', '/Lab', '/ICCBased', '/Indexed', '/Pattern', '/Separation', '/DeviceN')


def make(path):
    pdf = pikepdf.new()
    pdf.add_blank_page()
    indirect = pdf.make_indirect
    rgb = pikepdf.Stream(pdf, open(PROFILES + 'sRGB.icc', 'rb').read())
    rgb.N = 3
    icc = indirect(Array([Name.ICCBased, indirect(rgb)]))
    gray = pikepdf.Stream(pdf, open(PROFILES + 'Gray.icc', 'rb').read())
    gray.N, gray.Alternate = 1, Name.DeviceGray
    lab = indirect(Array([Name.Lab, Dictionary(WhitePoint=[0.9505, 1, 1.089], Range=[-128, 127, -120, 110])]))
    orange = indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.6, 0.9, 0], N=1))
    spot = indirect(Array([Name.Separation, Name('/Spot Orange'), Name.DeviceCMYK, orange]))
    ramp = pikepdf.Stream(pdf, bytes([255, 255, 255, 200, 40, 10]))
    ramp.FunctionType, ramp.Domain, ramp.Range, ramp.Size, ramp.BitsPerSample = 0, [0, 1], [0, 1, 0, 1, 0, 1], [2], 8
    mix = pikepdf.Stream(pdf, b'{ 0 0 4 2 roll }')
    mix.FunctionType, mix.Domain, mix.Range = 4, [0, 1, 0, 1], [0, 1, 0, 1, 0, 1, 0, 1]
    fixtures = [
        Name.DeviceGray, Name.DeviceRGB, Name.DeviceCMYK,
        indirect(Array([Name.CalGray, Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=2.2)])),
        indirect(Array([Name.CalGray, Dictionary(WhitePoint=[0.9505, 1, 1.089],
                                                 BlackPoint=[0.01, 0.01, 0.01])])),
        indirect(Array([Name.CalRGB, Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=[1.8, 2.2, 2.4],
                                                Matrix=[0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192,
                                                        0.1805, 0.0722, 0.9505])])),
        indirect(Array([Name.CalRGB, Dictionary(WhitePoint=[0.9642, 1, 0.8249])])),
        lab,
        indirect(Array([Name.Lab, Dictionary(WhitePoint=[0.9642, 1, 0.8249])])),
        icc,
        indirect(Array([Name.ICCBased, indirect(gray)])),
        indirect(Array([Name.Indexed, Name.DeviceRGB, 2, pikepdf.String(bytes(range(9)))])),
        indirect(Array([Name.Indexed, icc, 1, indirect(pikepdf.Stream(pdf, bytes([9, 8, 7, 6, 5, 4])))])),
        indirect(Array([Name.Indexed, lab, 0, pikepdf.String(b'\x40\x80\xc0')])),
        indirect(Array([Name.Pattern, Name.DeviceCMYK])),
        spot,
        indirect(Array([Name.Separation, Name.Warm, icc, ramp])),
        indirect(Array([Name.Separation, Name.Ink, lab, indirect(Dictionary(
            FunctionType=2, Domain=[0, 1], Range=[0, 100, -128, 127, -128, 127], C0=[100, 0, 0],
            C1=[40, 60, 70], N=1))])),
        indirect(Array([Name.DeviceN, Array([Name.Cyan, Name('/Spot Orange')]), Name.DeviceCMYK,
                        indirect(mix), Dictionary(Colorants=Dictionary({'/Spot Orange': spot}))])),
        indirect(Array([Name.DeviceN, Array([Name.Cyan, Name('/Spot Orange')]), Name.DeviceCMYK,
                        indirect(mix), Dictionary(
                            Subtype=Name.NChannel, Colorants=Dictionary({'/Spot Orange': spot}),
                            Process=Dictionary(ColorSpace=Name.DeviceCMYK, Components=[Name.Cyan]),
                            MixingHints=Dictionary(Solidities=Dictionary(Cyan=1)))])),
    ]
    pdf.Root.Fixtures = Array(fixtures)
    pdf.save(path, static_id=True)


def family(space):
    return str(space[0]) if isinstance(space, Array) else str(space)


def components(space):
    name = family(space)
    if name in COMPONENTS:
        return COMPONENTS[name]
    if name == '/ICCBased':
        return int(space[1].N)
    if name in ('/Indexed', '/I', '/Separation'):
        return 1
    if name == '/DeviceN':
        return len(space[1])
    return components(space[1]) if name == '/Pattern' and len(space) > 1 else 0


def values(dictionary, key, default):
    value = dictionary.get(Name('/' + key)) if dictionary is not None else None
    if value is None:
        return default
    return [float(v) for v in value] if isinstance(value, Array) else [float(value)]


def lookup(space, count):
    table = space[3]
    data = bytes(table) if isinstance(table, pikepdf.String) else table.read_bytes()
    return (data + bytes(count))[:count]


def inputs(function):
    if isinstance(function, Array):
        return inputs(function[0])
    return len(function.get(Name.Domain, [])) // 2


def outputs(function):
    if isinstance(function, Array):
        return len(function)
    range_ = function.get(Name.Range)
    if range_ is not None and len(range_) > 0:
        return len(range_) // 2
    if int(function.get(Name.FunctionType, -1)) == 3:
        return outputs(function.Functions[0])
    c0 = function.get(Name.C0)
    return len(c0) if c0 is not None and len(c0) > 1 else 1


def fits(space):
    """Whether a tint transform maps the colorants onto the alternate:
    one that does not is no tint transform, and the space none."""
    name = family(space)
    if name not in ('/Separation', '/DeviceN'):
        return True
    colorants = 1 if name == '/Separation' else len(space[1])
    return inputs(space[3]) == colorants and outputs(space[3]) == components(space[2])


def describe(space, depth, out):
    indent = '  ' * depth
    name = family(space)
    if not fits(space):
        out.append(indent + 'none')
        return
    line = '%s%s n %d' % (indent, name[1:], components(space))
    below = []
    if name in ('/CalGray', '/CalRGB', '/Lab'):
        parameters = space[1]
        size = 1 if name == '/CalGray' else 3
        line += ' white %s black %s' % (numbers(values(parameters, 'WhitePoint', [])),
                                        numbers(values(parameters, 'BlackPoint', [0.0] * 3)))
        if name == '/Lab':
            line += ' range %s' % numbers([0, 100] + values(parameters, 'Range', [-100, 100, -100, 100]))
        else:
            line += ' gamma %s' % numbers(values(parameters, 'Gamma', [1.0] * size))
        if name == '/CalRGB':
            line += ' matrix %s' % numbers(values(parameters, 'Matrix', [1, 0, 0, 0, 1, 0, 0, 0, 1]))
    elif name == '/ICCBased':
        stream = space[1]
        alternate = stream.get(Name.Alternate)
        below.append(alternate if alternate is not None else
                     Name({1: '/DeviceGray', 3: '/DeviceRGB', 4: '/DeviceCMYK'}[int(stream.N)]))
    elif name == '/Indexed':
        hival = int(space[2])
        line += ' hival %d lookup %s' % (hival, lookup(space, (hival + 1) * components(space[1])).hex())
        below.append(space[1])
    elif name == '/Pattern' and len(space) > 1:
        below.append(space[1])
    elif name == '/Separation':
        line += ' name %s' % str(space[1])[1:]
        below.append(space[2])
    elif name == '/DeviceN':
        attributes = space[4] if len(space) > 4 else Dictionary()
        process = attributes.get(Name.Process) if attributes.get(Name.Subtype) == Name.NChannel else None
        line += ' names %s' % ' '.join(str(n)[1:] for n in space[1])
        if process is not None:
            line += ' process components %s' % ' '.join(str(n)[1:] for n in process.Components)
        below.append(space[2])
    out.append(line)
    for part in below:
        describe(part, depth + 1, out)
    if name in ('/Separation', '/DeviceN'):
        describe_function(space[3], depth + 1, out)
    if name == '/DeviceN':
        attributes = space[4] if len(space) > 4 else Dictionary()
        if attributes.get(Name.Subtype) == Name.NChannel and Name.Process in attributes:
            describe(attributes.Process.ColorSpace, depth + 1, out)
        for key, colorant in sorted(attributes.get(Name.Colorants, Dictionary()).items()):
            out.append('%s  spot %s' % (indent, key[1:]))
            describe(colorant, depth + 2, out)


def read(path):
    pdf = pikepdf.open(path)
    spaces = pdf.Root.get(Name.Fixtures)
    if spaces is None:
        spaces = [o for o in pdf.objects if isinstance(o, Array) and len(o) > 0 and
                  isinstance(o[0], Name) and str(o[0]) in FAMILIES]
    out = []
    for space in spaces:
        describe(space, 0, out)
    print('\n'.join(out))


if __name__ == '__main__':
    {'make': make, 'read': read}[sys.argv[1]](sys.argv[2])

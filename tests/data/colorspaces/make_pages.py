#!/usr/bin/python3
"""Colour-space pages and what the reference tools make of them.

Run as make_pages.py FOLDER. Writes into FOLDER:
  pages.pdf    one page per colour-space family and base, each with a 4 x 4
               grid of 10-point patches painted in its ColorSpace resource CS
  pages-gs.pdf the same with the default Range of Lab spaces written out
  hostile.pdf  one page whose ColorSpace resources are broken definitions
  palette-N.pdf  img2pdf pages of palette PNG images of N bits per index
and prints one line per fact the tests compare with:
  P page k n c1 .. cn gs r g b mu r g b [cie r g b]
                                          patch k (row by row from the top
                                          left) of page, its n components,
                                          the pixel ghostscript (png16m) and
                                          mutool draw give its centre, and
                                          for Lab colours the sRGB value the
                                          CIE formulas give
  L file page name hival hex              a palette as pikepdf reads it
  S page name ..                          the spot separations tiffsep writes
  I file index r g b                      a palette index as PIL decodes it
"""
import io
import os
import re
import subprocess
import sys

import img2pdf
import numpy
import pikepdf
from pikepdf import Array, Dictionary, Name
from PIL import Image

GS_ICC = '/usr/share/color/icc/ghostscript/'
FREE_ICC = '/usr/share/color/icc/'
SIZE = 10  # points per patch, drawn at 72 dpi: one pixel per point


def ramp(n, steps=16):
    """16 colours of n components spread over the unit cube."""
    colours = []
    for k in range(steps):
        colours.append([((k * (7 + 3 * i) + 5 * i) % steps) / (steps - 1) for i in range(n)])
    return colours


def profile(pdf, path, n):
    with open(path, 'rb') as f:
        return Array([Name.ICCBased, pdf.make_stream(f.read(), N=n)])


def type2(pdf, c0, c1):
    return pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=c0, C1=c1, N=1))


def type4(pdf, domain, rng, code):
    return pdf.make_stream(code.encode(), FunctionType=4, Domain=domain, Range=rng)


def lab(white, explicit_range, **entries):
    """A Lab space; explicit_range writes the default Range out."""
    if explicit_range and 'Range' not in entries:
        entries['Range'] = [-100, 100, -100, 100]
    return Array([Name.Lab, Dictionary(WhitePoint=white, **entries)])


def pages(pdf, explicit_range):
    """(resource, colours, pattern) of each page."""
    d50, d65 = [0.9642, 1, 0.8249], [0.9505, 1, 1.089]
    lab_colours = [[30 + 4 * k, (k % 4) * 20 - 30, (k // 4) * 20 - 30] for k in range(16)]
    cal_rgb = Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=[1.8, 1.8, 1.8],
                         Matrix=[0.4497, 0.2446, 0.0252, 0.3163, 0.6720, 0.1412, 0.1845, 0.0833, 0.9227])
    result = [
        (Array([Name.CalGray, Dictionary(WhitePoint=[0.9505, 1, 1.089], Gamma=2.2)]), ramp(1), None),
        (Array([Name.CalRGB, cal_rgb]), ramp(3), None),
        (lab(d50, explicit_range, Range=[-128, 127, -128, 127]), lab_colours, None, list),
        (lab(d65, explicit_range), lab_colours, None, lambda c: lab_to_d50(c, d65)),
    ]
    for path, n in [(GS_ICC + 'a98.icc', 3), (GS_ICC + 'ps_rgb.icc', 3), (GS_ICC + 'ps_gray.icc', 1),
                    (GS_ICC + 'default_cmyk.icc', 4), (GS_ICC + 'sgray.icc', 1),
                    (FREE_ICC + 'compatibleWithAdobeRGB1998.icc', 3), (FREE_ICC + 'LStar-RGB.icc', 3),
                    (FREE_ICC + 'Gray-CIE_L.icc', 1)]:
        result.append((profile(pdf, path, n), ramp(n), None))
    bases = [(Name.DeviceRGB, 3), (Name.DeviceCMYK, 4), (Name.DeviceGray, 1), (Array([Name.CalRGB, cal_rgb]), 3),
             (profile(pdf, GS_ICC + 'a98.icc', 3), 3),
             (lab(d50, explicit_range, Range=[-128, 127, -128, 127]), 3)]
    for i, (base, n) in enumerate(bases):
        entries = [[round(c * 255) for c in colour] for colour in ramp(n)]
        if i == 5:
            # Lab palettes: L*, then a* + 128 and b* + 128. ghostscript reads
            # palette bytes of a Lab base so whatever its Range, where the
            # bytes span the Range otherwise: the base gives the Range that
            # makes both readings one.
            entries = [[round(255 * (30 + 4 * k) / 100), 100 + 10 * (k % 4), 100 + 10 * (k // 4)]
                       for k in range(16)]
        table = bytes(b for entry in entries for b in entry)
        lookup = pikepdf.String(table) if i % 2 == 0 else pdf.make_stream(table)
        # The Lab colour of each entry of the Lab palette.
        lab_of = (lambda c, e=entries: [e[c[0]][0] * 100 / 255, e[c[0]][1] - 128, e[c[0]][2] - 128]) \
            if i == 5 else None
        result.append((Array([Name.Indexed, base, 15, lookup]), [[k] for k in range(16)], None, lab_of))
    result.append((Array([Name.Pattern, Array([Name.CalRGB, cal_rgb])]), ramp(3), 'uncoloured'))
    result.append((Array([Name.Separation, Name('/Gold'), Name.DeviceCMYK,
                          type2(pdf, [0, 0, 0, 0], [0, 0.3, 0.9, 0.1])]), ramp(1), None))
    result.append((Array([Name.Separation, Name('/Teal'), Name.DeviceRGB,
                          type4(pdf, [0, 1], [0, 1, 0, 1, 0, 1], '{dup 1 exch sub exch dup 0.5 mul exch}')]),
                   ramp(1), None))
    result.append((Array([Name.Separation, Name('/LabSpot'), lab(d50, explicit_range),
                          type2(pdf, [100, 0, 0], [45, 60, -40])]), ramp(1), None,
                   lambda c: [100 - 55 * c[0], 60 * c[0], -40 * c[0]]))
    result.append((Array([Name.DeviceN, [Name('/Violet')], Name.DeviceRGB,
                          type2(pdf, [1, 1, 1], [0.5, 0, 0.8])]), ramp(1), None))
    orange = Array([Name.Separation, Name('/Orange'), Name.DeviceCMYK, type2(pdf, [0, 0, 0, 0], [0, 0.6, 1, 0])])
    result.append((Array([Name.DeviceN, [Name.Cyan, Name('/Orange')], Name.DeviceCMYK,
                          type4(pdf, [0, 1, 0, 1], [0, 1, 0, 1, 0, 1, 0, 1], '{dup 0.6 mul exch 0}'),
                          Dictionary(Colorants=Dictionary(Orange=orange))]), ramp(2), None))
    return [entry if len(entry) == 4 else entry + (None,) for entry in result]


BRADFORD = numpy.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])


def lab_to_d50(lab, white):
    """The Lab colour relative to D50 of a Lab colour relative to white:
    through XYZ, adapted by Bradford."""
    l, a, b = lab
    fy = (l + 16) / 116
    xyz = numpy.array([w * (f ** 3 if f ** 3 > 216 / 24389 else (116 * f - 16) * 27 / 24389)
                       for f, w in ((fy + a / 500, white[0]), (fy, white[1]), (fy - b / 200, white[2]))])
    d50 = numpy.array([0.9642, 1, 0.8249])
    scale = (BRADFORD @ d50) / (BRADFORD @ numpy.array(white))
    adapted = numpy.linalg.inv(BRADFORD) @ (scale * (BRADFORD @ xyz))
    f = [t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116 for t in adapted / d50]
    return [116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])]


def cie_srgb(lab):
    """The sRGB bytes of a Lab colour relative to D50 white, by the CIE
    formulas and sRGB's Bradford-adapted matrix, clipped to the gamut."""
    l, a, b = lab
    fy = (l + 16) / 116
    xyz = []
    for f, white in ((fy + a / 500, 0.9642), (fy, 1.0), (fy - b / 200, 0.8249)):
        xyz.append(white * (f ** 3 if f ** 3 > 216 / 24389 else (116 * f - 16) * 27 / 24389))
    matrix = [[3.1338561, -1.6168667, -0.4906146], [-0.9787684, 1.9161415, 0.0334540],
              [0.0719453, -0.2289914, 1.4052427]]
    out = []
    for row in matrix:
        v = min(max(sum(m * c for m, c in zip(row, xyz)), 0.0), 1.0)
        v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
        out.append(round(255 * v))
    return out


def fmt(values):
    return ' '.join('%.6g' % v for v in values)


def content(colours, pattern):
    ops = ['/CS cs']
    for k, colour in enumerate(colours):
        x, y = (k % 4) * SIZE, 30 - (k // 4) * SIZE
        paint = fmt(colour) + (' /P scn' if pattern else ' scn')
        ops.append('%s %d %d %d %d re f' % (paint, x, y, SIZE, SIZE))
    return '\n'.join(ops).encode()


def make_pages(folder, name, explicit_range):
    pdf = pikepdf.new()
    listing = []
    for number, (space, colours, pattern, lab_of) in enumerate(pages(pdf, explicit_range), 1):
        resources = Dictionary(ColorSpace=Dictionary(CS=space))
        if pattern:
            resources.Pattern = Dictionary(P=pdf.make_stream(
                b'0 0 4 4 re f', PatternType=1, PaintType=2, TilingType=1, BBox=[0, 0, 4, 4], XStep=4, YStep=4,
                Resources=Dictionary()))
        page = pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 40, 40], Resources=resources,
                                       Contents=pdf.make_stream(content(colours, pattern))))
        pdf.pages.append(page)
        listing.append((colours, lab_of))
    path = os.path.join(folder, name)
    pdf.save(path)
    return path, listing


def render(path, folder, tool):
    out = os.path.join(folder, tool + '-%d.png')
    if tool == 'gs':
        command = ['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r72',
                   '-sOutputFile=' + out, path]
    else:
        command = ['mutool', 'draw', '-q', '-r', '72', '-o', out, path]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def pixel(pattern, page, k):
    with Image.open(pattern % page) as image:
        rgb = image.convert('RGB')
        # Patch k's centre, rows from the top of the page.
        return rgb.getpixel(((k % 4) * SIZE + SIZE // 2, (k // 4) * SIZE + SIZE // 2))


def palettes(path, label):
    with pikepdf.open(path) as pdf:
        for number, page in enumerate(pdf.pages, 1):
            spaces = list(page.Resources.get('/ColorSpace', Dictionary()).items())
            for name, image in page.Resources.get('/XObject', Dictionary()).items():
                if '/ColorSpace' in image:
                    spaces.append((name, image.ColorSpace))
            for name, space in spaces:
                if isinstance(space, pikepdf.Array) and space[0] in (Name.Indexed, Name.I):
                    lookup = space[3]
                    table = lookup.read_bytes() if isinstance(lookup, pikepdf.Stream) else bytes(lookup)
                    print('L', label, number, name[1:], int(space[2]), table.hex() or '-')


def separations(path, folder):
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=tiffsep', '-r10',
                    '-sOutputFile=' + os.path.join(folder, 'sep%d.tif'), path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with pikepdf.open(path) as pdf:
        count = len(pdf.pages)
    for number in range(1, count + 1):
        names = []
        for entry in sorted(os.listdir(folder)):
            found = re.fullmatch(r'sep%d\((.+)\)\.tif' % number, entry)
            if found and found.group(1) not in ('Cyan', 'Magenta', 'Yellow', 'Black'):
                names.append(found.group(1))
        print('S', number, *names)


def palette_images(folder):
    for bits in (1, 2, 4, 8):
        count = 1 << bits
        # Index i fills the 8 x 8 block i of one row of blocks.
        image = Image.new('P', (8 * count, 8))
        image.putpalette([(37 * i + 11 * c) % 256 for i in range(count) for c in range(3)])
        image.putdata([x // 8 for _ in range(8) for x in range(8 * count)])
        data = io.BytesIO()
        image.save(data, 'PNG', bits=bits)
        name = 'palette-%d.pdf' % bits
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(img2pdf.convert(data.getvalue()))
        decoded = Image.open(io.BytesIO(data.getvalue())).convert('RGB')
        for index in range(count):
            print('I', name, index, *decoded.getpixel((8 * index, 0)))
        palettes(os.path.join(folder, name), name)


def hostile(folder):
    pdf = pikepdf.new()
    tint = type2(pdf, [0], [1])
    three_in = type4(pdf, [0, 1, 0, 1, 0, 1], [0, 1], '{pop pop}')
    # A calculator function of 40 outputs (more than a colour holds).
    forty_out = type4(pdf, [0, 1], [0, 1] * 40, '{' + ' dup' * 39 + '}')
    names = [Name('/S%d' % i) for i in range(40)]
    spot = Array([Name.Separation, Name('/Spot'), Name.DeviceCMYK, type2(pdf, [0, 0, 0, 0], [0, 0.6, 1, 0])])

    def nchannel(spot, **more):
        return Dictionary(Subtype=Name.NChannel, Colorants=Dictionary(Spot=spot, **more))

    spaces = Dictionary(
        HivalNegative=Array([Name.Indexed, Name.DeviceRGB, -1, pikepdf.String(b'\x00' * 3)]),
        HivalHuge=Array([Name.Indexed, Name.DeviceRGB, 70000, pikepdf.String(b'\xff\x00\x00')]),
        NoLookup=Array([Name.Indexed, Name.DeviceCMYK, 255]),
        ManyNames=Array([Name.DeviceN, names, Name.DeviceGray, tint]),
        ThreeInputs=Array([Name.Separation, Name('/Spot'), Name.DeviceGray, three_in]),
        FortyOutputs=Array([Name.Separation, Name('/Spot'), Name.DeviceRGB, forty_out]),
        FortyOutputsN=Array([Name.DeviceN, [Name('/A')], Name.DeviceRGB, forty_out]),
        HugeN=Array([Name.ICCBased, pdf.make_stream(b'not a profile', N=1000000)]),
        FlatWhite=Array([Name.CalRGB, Dictionary(WhitePoint=[0, 1, 0])]),
        FlatGray=Array([Name.CalGray, Dictionary(WhitePoint=[0, 1, 0])]),
        FlatRange=Array([Name.Lab, Dictionary(WhitePoint=[0.9642, 1, 0.8249], Range=[0, 0])]),
        # NChannel spaces mixing over a gray alternate, from a colorant space
        # of three components, of 40 colorants, and with a transform of
        # the wrong arity.
        NChannelGray=Array([Name.DeviceN, [Name('/Spot')], Name.DeviceGray, tint, nchannel(spot)]),
        NChannelRGBColorant=Array([Name.DeviceN, [Name('/Spot'), Name('/Rgb')], Name.DeviceCMYK, tint,
                                   nchannel(spot, Rgb=Name.DeviceRGB)]),
        NChannelForty=Array([Name.DeviceN, names, Name.DeviceCMYK, tint, nchannel(spot)]),
        NChannelArity=Array([Name.DeviceN, [Name.Cyan, Name('/Spot')], Name.DeviceCMYK, three_in, nchannel(spot)]),
    )
    pdf.pages.append(pikepdf.Page(Dictionary(Type=Name.Page, MediaBox=[0, 0, 10, 10],
                                             Resources=Dictionary(ColorSpace=spaces))))
    pdf.save(os.path.join(folder, 'hostile.pdf'))


def main():
    folder = sys.argv[1]
    path, listing = make_pages(folder, 'pages.pdf', False)
    # ghostscript draws Lab spaces without Range wrongly (black, white or
    # gray): it is given the same pages with the default Range written out.
    for_gs, _ = make_pages(folder, 'pages-gs.pdf', True)
    gs, mu = render(for_gs, folder, 'gs'), render(path, folder, 'mutool')
    for number, (colours, lab_of) in enumerate(listing, 1):
        for k, colour in enumerate(colours):
            exact = ['cie', *cie_srgb(lab_of(colour))] if lab_of else []
            print('P', number, k, len(colour), fmt(colour), 'gs', *pixel(gs, number, k), 'mu', *pixel(mu, number, k),
                  *exact)
    palettes(path, 'pages.pdf')
    separations(for_gs, folder)
    palette_images(folder)
    hostile(folder)


if __name__ == '__main__':
    main()

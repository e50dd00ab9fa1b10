#!/usr/bin/python3
"""NChannel colour-space pages, their mixtures computed in numpy and what
ghostscript draws of them.

Run as make_nchannel.py FOLDER. Writes FOLDER/nchannel.pdf: one page per
NChannel space (alternate DeviceCMYK; process colorants of DeviceCMYK, by
their own names or named by the Process Components, and Separation spot
colorants over DeviceCMYK, some spaces with MixingHints), each with a 4 x 4
grid of 10-point patches painted in its ColorSpace resource CS. The tint
transform of each space mixes as NChannel colorants mix, so that ghostscript,
which draws through it, mixes the same way. Prints one line per patch:
  N page k n t1 .. tn cmyk c m y k gs r g b
      patch k (row by row from the top left) of page, its n tints, the CMYK
      colour the mixing rule gives (every colorant's CMYK colour, the
      products of one minus each component, one minus the product), and the
      pixel ghostscript (png16m, 72 dpi) gives the patch's centre.
"""
import subprocess
import sys

import numpy
import pikepdf
from pikepdf import Array, Dictionary, Name
from PIL import Image

SIZE = 10  # points per patch, drawn at 72 dpi: one pixel per point
PROCESS = {'Cyan': 0, 'Magenta': 1, 'Yellow': 2, 'Black': 3}


class Colorant:
    """A colorant's CMYK colour at tint t: t ** exponent times full."""

    def __init__(self, full, exponent=1.0):
        self.full = numpy.array(full, dtype=float)
        self.exponent = exponent

    def cmyk(self, t):
        return t ** self.exponent * self.full

    def separation(self, pdf, name):
        tint = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0],
                                            C1=[float(v) for v in self.full], N=self.exponent))
        return pdf.make_indirect(Array([Name.Separation, Name('/' + name), Name.DeviceCMYK, tint]))


def process(k):
    return Colorant(numpy.eye(4)[k])


ORANGE = Colorant([0.05, 0.6, 0.9, 0])
TEAL = Colorant([0.8, 0.1, 0.45, 0.1], 2.2)
GOLD = Colorant([0.1, 0.25, 0.85, 0.05], 0.6)

MIXING_HINTS = Dictionary(
    Solidities=Dictionary(Orange=0.8, Teal=0.3, Default=0.5),
    PrintingOrder=[Name.Cyan, Name.Magenta, Name.Yellow, Name.Black, Name('/Orange'), Name('/Teal')],
    DotGain=Dictionary(Orange=Dictionary(FunctionType=2, Domain=[0, 1], C0=[0], C1=[1], N=0.8)))

# (names, colorant by name, spot colorants, process Components, mixing hints)
SPACES = [
    (['Cyan', 'Magenta', 'Yellow', 'Black', 'Orange', 'Teal'], {}, ['Orange', 'Teal'], None, False),
    (['Cyan', 'Magenta', 'Yellow', 'Black', 'Orange', 'Teal'], {}, ['Orange', 'Teal'], None, True),
    (['Orange', 'Magenta', 'Teal', 'Black'], {}, ['Orange', 'Teal'], None, True),
    (['Gold', 'Cyan', 'Yellow'], {}, ['Gold'], ['Cyan', 'Magenta', 'Yellow', 'Black'], False),
    # Process colorants of other names, known by the Process Components.
    (['C', 'Gold', 'K', 'M'], {'C': process(0), 'M': process(1), 'K': process(3)}, ['Gold'],
     ['C', 'M', 'Y', 'K'], True),
]
SPOTS = {'Orange': ORANGE, 'Teal': TEAL, 'Gold': GOLD}


def colorant(name, named):
    if name in named:
        return named[name]
    return SPOTS[name] if name in SPOTS else process(PROCESS[name])


def mixing_code(colorants):
    """A calculator function taking the tints to the mixed CMYK colour."""
    n = len(colorants)
    code = []
    for k in range(4):
        code.append('1')
        for i, c in enumerate(colorants):
            if c.full[k] == 0:
                continue
            # Above t_i: the later tints, the k outputs made and the product.
            code.append('%d index' % (n - 1 - i + k + 1))
            if c.exponent != 1:
                code.append('%r exp' % c.exponent)
            code.append('%r mul 1 exch sub mul' % float(c.full[k]))
        code.append('1 exch sub')
    code.append('%d 4 roll' % (n + 4))
    code += ['pop'] * n
    return '{ ' + ' '.join(code) + ' }'


def space(pdf, names, named, spots, components, hints):
    colorants = [colorant(name, named) for name in names]
    tint = pdf.make_stream(mixing_code(colorants).encode(), FunctionType=4, Domain=[0, 1] * len(names),
                           Range=[0, 1] * 4)
    attributes = Dictionary(Subtype=Name.NChannel,
                            Colorants=Dictionary({'/' + s: SPOTS[s].separation(pdf, s) for s in spots}))
    if components is not None:
        attributes.Process = Dictionary(ColorSpace=Name.DeviceCMYK,
                                        Components=[Name('/' + c) for c in components])
    if hints:
        attributes.MixingHints = MIXING_HINTS
    definition = Array([Name.DeviceN, [Name('/' + name) for name in names], Name.DeviceCMYK, tint, attributes])
    return pdf.make_indirect(definition), colorants


def tints(n):
    """16 tint sets spread over the unit cube, zeros and ones among them,
    light tints more often than dark ones."""
    return [[(((k * (5 + 2 * i) + 3 * i) % 16) / 15) ** 2 for i in range(n)] for k in range(16)]


def mixture(colorants, ts):
    remaining = numpy.ones(4)
    for c, t in zip(colorants, ts):
        remaining *= 1 - c.cmyk(t)
    return 1 - remaining


def make(folder):
    pdf = pikepdf.new()
    patches = []
    for names, named, spots, components, hints in SPACES:
        definition, colorants = space(pdf, names, named, spots, components, hints)
        lines = []
        patch_tints = tints(len(names))
        for k, ts in enumerate(patch_tints):
            x, y = (k % 4) * SIZE, (3 - k // 4) * SIZE
            lines.append('/CS cs %s scn %d %d %d %d re f' % (' '.join('%r' % t for t in ts), x, y, SIZE, SIZE))
        contents = pdf.make_stream('\n'.join(lines).encode())
        pdf.pages.append(pikepdf.Page(Dictionary(
            Type=Name.Page, MediaBox=[0, 0, 4 * SIZE, 4 * SIZE], Contents=contents,
            Resources=Dictionary(ColorSpace=Dictionary(CS=definition)))))
        patches.append([(ts, mixture(colorants, ts)) for ts in patch_tints])
    # An information dictionary of its own, which an update rewrites rather
    # than adds.
    pdf.docinfo['/Title'] = 'NChannel pages'
    path = folder + '/nchannel.pdf'
    pdf.save(path)
    return path, patches


def render(path, folder):
    """The pages as ghostscript draws them: the file pattern of its images."""
    out = folder + '/nchannel-gs-%d.png'
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=png16m', '-r72',
                    '-sOutputFile=' + out, path], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out


def main():
    folder = sys.argv[1]
    path, patches = make(folder)
    images = render(path, folder)
    for page, page_patches in enumerate(patches, 1):
        with Image.open(images % page) as image:
            rgb = image.convert('RGB')
        for k, (ts, cmyk) in enumerate(page_patches):
            centre = ((k % 4) * SIZE + SIZE // 2, (k // 4) * SIZE + SIZE // 2)
            print('N %d %d %d %s cmyk %s gs %d %d %d' % (page, k, len(ts), ' '.join('%r' % t for t in ts),
                                                         ' '.join('%r' % float(v) for v in cmyk),
                                                         *rgb.getpixel(centre)))


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Sources and readings for the peer test of whole-document copies, with
pikepdf (Debian package python3-pikepdf).

  copies.py strip OUTDIR IN...  writes each IN to OUTDIR/<index>.pdf with
                                its text objects, image XObjects painted
                                and inline images taken out of the content
                                of its pages, forms and tiling patterns, and
                                without annotations: what the copier can
                                copy before fonts and images. Files pikepdf
                                cannot open or that are encrypted are left
                                out; "wrote <index> IN" names each written.
  copies.py shared OUT          writes one page whose tiling pattern fills
                                three rectangles and whose exponential
                                function two axial shadings share, with a
                                rectangle under an alpha soft mask and one
                                under a luminosity soft mask with backdrop.
  copies.py read FILE...        prints, for each FILE, "file FILE", one line
                                "info KEY VALUE" per Info entry (sorted,
                                VALUE as a Python ASCII literal;
                                Producer and the dates left out, which the
                                writer sets), one line per page
                                  page P media M crop C trim T bleed B art A rotate R
                                with each box as four numbers in effective
                                form (inherited, defaulted, normalised), and
                                "objects tiling N functions F": the numbers
                                of tiling patterns and functions in FILE.
"""
import os
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

TEXT_OPERATORS = {'BT', 'ET'}


def strip_stream(pdf, stream, resources, seen):
    """Takes text, images painted and inline images out of stream, whose
    resources are those given, and out of the forms and patterns it names."""
    key = stream.objgen
    if key in seen:
        return
    seen.add(key)
    xobjects = resources.get('/XObject', Dictionary()) if resources is not None else Dictionary()
    kept = []
    in_text = False
    for operands, operator in pikepdf.parse_content_stream(stream):
        name = str(operator)
        if name == 'BT':
            in_text = True
            continue
        if name == 'ET':
            in_text = False
            continue
        if in_text or name == 'INLINE IMAGE':
            continue
        if name == 'Do' and operands:
            target = xobjects.get(operands[0])
            if target is not None and target.get('/Subtype') == Name.Image:
                continue
            if target is not None and target.get('/Subtype') == Name.Form:
                strip_stream(pdf, target, target.get('/Resources', resources), seen)
        kept.append((operands, operator))
    stream.write(pikepdf.unparse_content_stream(kept))
    if resources is not None:
        patterns = resources.get('/Pattern', Dictionary())
        for pattern in (patterns[key] for key in patterns.keys()):
            if pattern.get('/PatternType') == 1:
                strip_stream(pdf, pattern, pattern.get('/Resources', resources), seen)


def strip(outdir, inputs):
    for index, path in enumerate(inputs):
        try:
            pdf = pikepdf.open(path)
        except Exception:
            continue
        with pdf:
            if pdf.is_encrypted:
                continue
            try:
                seen = set()
                for page in pdf.pages:
                    page.contents_coalesce()
                    if '/Annots' in page.obj:
                        del page.obj['/Annots']
                    if '/Contents' in page.obj:
                        strip_stream(pdf, page.obj.Contents, page.obj.get('/Resources'), seen)
                pdf.save(os.path.join(outdir, '%d.pdf' % index), static_id=True)
            except Exception:
                continue
        print('wrote %d %s' % (index, path))


def shared(out):
    pdf = pikepdf.new()
    cell = pdf.make_stream(b'0 0 1 rg 0 0 5 5 re f 1 0 0 rg 5 5 5 5 re f\n', Type=Name.Pattern,
                           PatternType=1, PaintType=1, TilingType=1, BBox=[0, 0, 10, 10], XStep=10, YStep=10,
                           Resources=Dictionary())
    ramp = pdf.make_indirect(Dictionary(FunctionType=2, Domain=[0, 1], C0=[1, 1, 0], C1=[0, 0.5, 1], N=1))
    axial = [pdf.make_indirect(Dictionary(ShadingType=2, ColorSpace=Name.DeviceRGB, Coords=[x, 0, x + 90, 0],
                                          Function=ramp, Extend=[True, True]))
             for x in (0, 100)]

    def mask(subtype, content, **extra):
        group = pdf.make_stream(content, Type=Name.XObject, Subtype=Name.Form, BBox=[0, 0, 300, 300],
                                Group=Dictionary(S=Name.Transparency, CS=Name.DeviceRGB))
        return pdf.make_indirect(Dictionary(Type=Name.ExtGState,
                                            SMask=Dictionary(Type=Name.Mask, S=subtype, G=group, **extra)))

    alpha = mask(Name.Alpha, b'/GA gs 0 0 0 rg 0 200 300 50 re f\n')
    alpha.SMask.G.Resources = Dictionary(ExtGState=Dictionary(GA=Dictionary(ca=0.4)))
    luminosity = mask(Name.Luminosity, b'1 1 1 rg 0 250 150 50 re f\n', BC=[0.2, 0.2, 0.2])
    page = pdf.add_blank_page(page_size=(300, 300))
    page.Resources = Dictionary(Pattern=Dictionary(P0=cell), Shading=Dictionary(S0=axial[0], S1=axial[1]),
                                ExtGState=Dictionary(A=alpha, L=luminosity))
    page.Contents = pdf.make_stream(
        b'/Pattern cs /P0 scn 0 0 90 90 re f 100 0 90 90 re f 200 0 90 90 re f\n'
        b'q 0 100 90 90 re W n /S0 sh Q q 100 100 90 90 re W n /S1 sh Q\n'
        b'q /A gs 0 0.6 0 rg 0 200 300 50 re f Q q /L gs 0.8 0 0 rg 0 250 300 50 re f Q\n')
    pdf.save(out, static_id=True)


def inherited(page, key):
    node = page
    for _ in range(64):
        if key in node:
            return node[key]
        if '/Parent' not in node:
            return None
        node = node.Parent
    return None


def box_text(box):
    values = [float(v) for v in box]
    left, right = sorted(values[0::2])
    bottom, top = sorted(values[1::2])
    return '%.2f %.2f %.2f %.2f' % (left, bottom, right, top)


def read(paths):
    for path in paths:
        print('file %s' % path)
        with pikepdf.open(path) as pdf:
            for key in sorted(str(k) for k in pdf.docinfo.keys()):
                if key not in ('/Producer', '/CreationDate', '/ModDate'):
                    print('info %s %s' % (key, ascii(str(pdf.docinfo[key]))))
            for number, page in enumerate(pdf.pages, 1):
                obj = page.obj
                media = inherited(obj, '/MediaBox') or Array([0, 0, 612, 792])
                crop = inherited(obj, '/CropBox') or media
                boxes = [media, crop] + [obj.get(key, crop) for key in ('/TrimBox', '/BleedBox', '/ArtBox')]
                rotate = int(inherited(obj, '/Rotate') or 0) % 360
                print('page %d media %s crop %s trim %s bleed %s art %s rotate %d' %
                      ((number,) + tuple(box_text(b) for b in boxes) + (rotate,)))
            tiling = functions = 0
            for obj in pdf.objects:
                if isinstance(obj, (Dictionary, pikepdf.Stream)):
                    tiling += obj.get('/PatternType') == 1
                    functions += '/FunctionType' in obj
            print('objects tiling %d functions %d' % (tiling, functions))


if __name__ == '__main__':
    if sys.argv[1] == 'strip':
        strip(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == 'shared':
        shared(sys.argv[2])
    else:
        read(sys.argv[2:])

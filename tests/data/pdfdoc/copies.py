#!/usr/bin/python3
"""Sources and readings for the peer test of whole-document copies, with
pikepdf (Debian package python3-pikepdf).

  copies.py compare SOURCE COPY...
                                prints, for each pair, "pair SOURCE" and
                                what COPY lost or gained against SOURCE,
                                one line each: "image" and "font" rows of pdfimages
                                -list (page, type, size, colour, components,
                                bits, encoding) and pdffonts (name, type,
                                emb, uni) found in one only, "text" when
                                pdftotext differs after whitespace is
                                normalised, "raw" for an image of one
                                filter whose stored bytes no source image of
                                that filter has, "samples" for an image
                                whose decoded samples no source image has,
                                "bloat" for more than 1.5 times the source's
                                dictionaries, streams and arrays (plus
                                Info, metadata and one content stream a
                                page, which every copy has), "map" for a CIDFontType2 whose
                                CIDToGIDMap no source font of its name has,
                                "shared" for a font name or JBIG2 globals
                                stream held more often than in SOURCE; then "objects S C", the counts.
  copies.py shared OUT          writes one page whose tiling pattern fills
                                three rectangles and whose exponential
                                function two axial shadings share, with a
                                rectangle under an alpha soft mask and one
                                under a luminosity soft mask with backdrop.
  copies.py painted IN OUT      writes IN with each page's content replaced
                                by a line of text in each font of its Font
                                resources, so that every font is used.
  copies.py mends IN OUT        writes one page of IN (fonts.pdf) showing
                                text in K2, in K3, which is K2 with its
                                TrueType program as FontFile3 OpenType
                                beside its CIDToGIDMap, and in Helvetica
                                under U1, whose ToUnicode map names itself
                                as UseCMap, and U2, whose map has a chain of
                                20 bases.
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
import collections
import hashlib
import os
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name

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


# Codes that every font of fonts.pdf reads: ASCII for simple fonts, two-byte
# CIDs (Identity) or codes (embedded CMaps) for composite ones.
SIMPLE_TEXT = b'Hello AB'
COMPOSITE_TEXT = b'\x00\x01\x00\x02\x00\x03\x00\x30\x00\x31\x00\x41'


def show(fonts):
    lines = []
    for index, key in enumerate(sorted(str(k) for k in fonts.keys())):
        codes = COMPOSITE_TEXT if fonts[key].get('/Subtype') == Name.Type0 else SIMPLE_TEXT
        lines.append(b'BT %s 10 Tf 10 %d Td %s Tj ET' %
                     (key.encode(), 12 * index + 10, pikepdf.String(codes).unparse()))
    return b'\n'.join(lines) + b'\n'


def painted(source, out):
    with pikepdf.open(source) as pdf:
        for page in pdf.pages:
            fonts = page.obj.get('/Resources', Dictionary()).get('/Font', Dictionary())
            page.obj.MediaBox = Array([0, 0, 200, 12 * len(fonts.keys()) + 20])
            page.obj.Contents = pdf.make_stream(show(fonts))
        pdf.save(out, static_id=True)


def cmap_stream(pdf, name, base):
    stream = pdf.make_stream(b'/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n'
                             b'/CMapName /%s def /CMapType 2 def\n'
                             b'1 begincodespacerange <00> <FF> endcodespacerange\n'
                             b'1 beginbfrange <41> <5A> <0061> endbfrange\n'
                             b'endcmap CMapName currentdict /CMap defineresource pop end end\n' % name.encode())
    if base is not None:
        stream.UseCMap = base
    return stream


def mends(source, out):
    with pikepdf.open(source) as pdf:
        page = pdf.pages[0].obj
        fonts = page.Resources.Font
        k2 = fonts.K2
        k3 = pdf.make_indirect(Dictionary(k2))
        descendant = Dictionary(k2.DescendantFonts[0])
        descriptor = Dictionary(descendant.FontDescriptor)
        program = descriptor.FontFile2
        del descriptor['/FontFile2']
        opentype = pdf.make_stream(program.read_bytes(), Subtype=Name.OpenType)
        descriptor.FontFile3 = opentype
        descriptor.FontName = Name('/GHIJKL+DejaVuSans')
        descendant.FontDescriptor = pdf.make_indirect(descriptor)
        descendant.BaseFont = descriptor.FontName
        k3.BaseFont = descriptor.FontName
        k3.DescendantFonts = Array([pdf.make_indirect(descendant)])
        itself = cmap_stream(pdf, 'Itself', None)
        itself.UseCMap = itself
        chain = None
        for depth in range(20):
            chain = cmap_stream(pdf, 'Chain%d' % depth, chain)
        kept = Dictionary(K2=k2, K3=k3)
        for key, cmap in (('U1', itself), ('U2', chain)):
            kept['/' + key] = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                                     ToUnicode=cmap))
        page.Resources = Dictionary(Font=kept)
        page.MediaBox = Array([0, 0, 200, 68])
        page.Contents = pdf.make_stream(show(kept))
        del pdf.pages[1:]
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


def tool_lines(command, path):
    """The lines a poppler tool prints for path below its two header lines."""
    done = subprocess.run(command + [path], capture_output=True, text=True, timeout=60)
    return done.stdout.splitlines()[2:]


def image_rows(path):
    rows = collections.Counter()
    for line in tool_lines(['pdfimages', '-list'], path):
        fields = line.split()
        if len(fields) >= 9:
            rows[' '.join([fields[0]] + fields[2:9])] += 1
    return rows


def font_rows(path):
    # The type may hold spaces; the columns after the encoding hold none.
    rows = collections.Counter()
    for line in tool_lines(['pdffonts'], path):
        fields = line.split()
        if fields[-1:] == ['[none]']:
            fields.append('')  # a direct font has no object number and id
        if len(fields) >= 8:
            name, kind, emb, uni = fields[0], ' '.join(fields[1:-6]), fields[-5], fields[-3]
            rows['%s %s emb %s uni %s' % (name, kind, emb, uni)] += 1
    return rows


def text(path):
    done = subprocess.run(['pdftotext', '-q', path, '-'], capture_output=True, timeout=60)
    return b' '.join(done.stdout.split())


def filters(stream):
    value = stream.get('/Filter')
    if value is None:
        return ()
    return tuple(str(f) for f in value) if isinstance(value, Array) else (str(value),)


def images(pdf):
    """(filters, raw digest, decoded digest or None) of every image stream."""
    found = []
    for obj in pdf.objects:
        if not isinstance(obj, pikepdf.Stream) or obj.get('/Subtype') != Name.Image:
            continue
        try:
            decoded = hashlib.sha256(obj.read_bytes()).hexdigest()
        except Exception:
            decoded = None  # a filter pikepdf does not decode (DCT, JPX, JBIG2, CCITT)
        found.append((filters(obj), hashlib.sha256(obj.read_raw_bytes()).hexdigest(), decoded))
    return found


def shared_counts(pdf):
    counts = collections.Counter()
    for obj in pdf.objects:
        if not isinstance(obj, (Dictionary, pikepdf.Stream)):
            continue
        if obj.get('/Type') == Name.Font and obj.get('/Subtype') != Name.Type3 and '/BaseFont' in obj:
            counts['font %s %s' % (obj.Subtype, obj.BaseFont)] += 1
    return counts


def globals_count(pdf):
    held = set()
    for obj in pdf.objects:
        parms = obj.get('/DecodeParms') if isinstance(obj, pikepdf.Stream) else None
        if isinstance(parms, Dictionary) and '/JBIG2Globals' in parms:
            held.add(parms.JBIG2Globals.objgen)
    return len(held)


def cid_to_gid_maps(pdf):
    """The CIDToGIDMap of each CIDFontType2 by its BaseFont."""
    maps = {}
    for obj in pdf.objects:
        if isinstance(obj, Dictionary) and obj.get('/Subtype') == Name.CIDFontType2:
            value = obj.get('/CIDToGIDMap', Name.Identity)
            data = value.read_bytes() if isinstance(value, pikepdf.Stream) else str(value).encode()
            maps.setdefault(str(obj.get('/BaseFont')), set()).add(hashlib.sha256(data).hexdigest())
    return maps


def structured(pdf):
    """The objects that are dictionaries, streams or arrays: the writers
    differ in how many stream lengths they write as numbers of their own."""
    return sum(isinstance(obj, (Dictionary, pikepdf.Stream, Array)) for obj in pdf.objects)


def compare(source, copy):
    for kind, rows in (('image', image_rows), ('font', font_rows)):
        before, after = rows(source), rows(copy)
        for row in sorted((before - after).keys()):
            print('%s only in source: %s' % (kind, row))
        for row in sorted((after - before).keys()):
            print('%s only in copy: %s' % (kind, row))
    if text(source) != text(copy):
        print('text differs')
    with pikepdf.open(source) as original, pikepdf.open(copy) as copied:
        before, after = images(original), images(copied)
        raw_after = {(f, r) for f, r, _ in after}
        samples_after = {d for _, _, d in after if d is not None}
        # An image is known in the copy by its samples where pikepdf decodes
        # them, by its stored bytes otherwise.
        for f, r, d in before:
            if len(f) == 1 and d in samples_after and (f, r) not in raw_after:
                print('raw %s' % f[0])
        raw_before = {(f, r) for f, r, _ in before}
        samples_before = {d for _, _, d in before if d is not None}
        for f, r, d in after:
            if d is None and len(f) == 1 and (f, r) not in raw_before:
                print('raw %s' % f[0])
            if d is not None and d not in samples_before:
                print('samples %s' % ' '.join(f))
        maps_before = cid_to_gid_maps(original)
        for name, maps in sorted(cid_to_gid_maps(copied).items()):
            if not maps <= maps_before.get(name, set()):
                print('map %s' % name)
        fonts_before, fonts_after = shared_counts(original), shared_counts(copied)
        for key, count in sorted(fonts_after.items()):
            if count > max(fonts_before[key], 1):
                print('shared %s %d times' % (key, count))
        if globals_count(copied) > globals_count(original):
            print('shared JBIG2 globals %d in the copy' % globals_count(copied))
        objects = (structured(original), structured(copied))
        # Every copy has an Info dictionary, XMP metadata and a content
        # stream per page of its own, which small sources may lack.
        allowance = 2 + len(copied.pages)
    if objects[1] > 1.5 * objects[0] + allowance:
        print('bloat')
    print('objects %d %d' % objects)


if __name__ == '__main__':
    if sys.argv[1] == 'painted':
        painted(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'mends':
        mends(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'compare':
        for source, copy in zip(sys.argv[2::2], sys.argv[3::2]):
            print('pair %s' % source)
            compare(source, copy)
    elif sys.argv[1] == 'shared':
        shared(sys.argv[2])
    else:
        read(sys.argv[2:])

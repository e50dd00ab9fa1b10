#!/usr/bin/python3
# Makes the files of the split/merge copier's tests with pikepdf
# (python3-pikepdf). The outputs are committed; the tests need no pikepdf to
# read them.
#
#   resources.pdf   two pages drawing text in two fonts, a gray image, an RGB
#                   image in an ICCBased space (sRGB.icc of icc-profiles-free)
#                   with a soft mask; no two objects alike
#   duplicates.pdf  page 1 draws font F1 and image Im1; page 2 a font equal
#                   to F1 but for its /Name, an image equal to Im1 and one
#                   whose data differ from Im1's in one byte
#   annots.pdf      page 1: an inline Text annotation, a Square, a Link with a
#                   GoTo action, a FileAttachment, a signed and an unsigned
#                   signature widget and a text-field widget; page 2: one Link
#   actions.pdf     a page and the form XObject it draws with /StructParents,
#                   an open action of /AA whose /Next array holds two GoTo
#                   actions, and a property list naming itself
#   metadata.pdf    three pages with XMP /Metadata streams: page 1's as it
#                   is, page 2's Flate-compressed, page 3 sharing page 1's
#   metadata-aes.pdf the same encrypted with AES-128, metadata too
#   tagged.pdf      three tagged pages below Document > Sect: paragraph A on
#                   page 1 with /K [0 1 /MCR of page 2], B on page 2, a
#                   figure whose content lies in a form XObject with
#                   /StructParents, a link element with an /OBJR of page 3's
#                   link annotation, C on page 3 behind a null entry of the
#                   page's parent-tree array; /Lang en-US, a role map, a
#                   /Namespaces entry and a /ClassMap
#   tagged2.pdf     one tagged page, /Lang de-DE and a role map that maps
#                   one key of tagged.pdf's otherwise and adds one
#   (hostile)       "make.py hostile DIR" writes, for the tests to make at
#                   run time: a /P-/K loop, a 100,000-deep /K chain, a
#                   100,000-long /P chain, a root without /Type and a flat
#                   element of 100,000 kids on as many pages
import os
import zlib
import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))
profile = "/usr/share/color/icc/sRGB.icc"


def save(pdf, name):
    pdf.save(os.path.join(here, name), static_id=True)


def font(pdf, base, name=None):
    entries = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name("/" + base))
    if name is not None:
        entries.Name = Name("/" + name)
    return pdf.make_indirect(entries)


def image(pdf, data, width, height, space, **extra):
    stream = pdf.make_stream(zlib.compress(data))
    stream.Type = Name.XObject
    stream.Subtype = Name.Image
    stream.Width = width
    stream.Height = height
    stream.BitsPerComponent = 8
    stream.ColorSpace = space
    stream.Filter = Name.FlateDecode
    for key, value in extra.items():
        stream[Name("/" + key)] = value
    return stream


def page(pdf, content, resources):
    pdf.add_blank_page(page_size=(200, 200))
    obj = pdf.pages[-1].obj
    obj.Contents = pdf.make_stream(content)
    obj.Resources = resources
    return obj


def gray_ramp(width, height, shift=0):
    return bytes(((x * 255 // (width - 1)) + shift) % 256 for y in range(height) for x in range(width))


def resources():
    pdf = pikepdf.new()
    with open(profile, "rb") as f:
        icc = pdf.make_stream(f.read())
    icc.N = 3
    rgb = bytes(v for y in range(16) for x in range(16) for v in (x * 16, y * 16, 128))
    mask = image(pdf, gray_ramp(16, 16), 16, 16, Name.DeviceGray)
    images = [image(pdf, gray_ramp(16, 16), 16, 16, Name.DeviceGray),
              image(pdf, rgb, 16, 16, Array([Name.ICCBased, icc]), SMask=mask)]
    fonts = [font(pdf, "Helvetica"), font(pdf, "Times-Roman")]
    for index in range(2):
        text = b"BT /F%d 18 Tf 20 160 Td (Page %d) Tj ET q 80 0 0 80 20 40 cm /Im%d Do Q" % (
            index + 1, index + 1, index + 1)
        page(pdf, text, Dictionary(Font=Dictionary({"/F%d" % (index + 1): fonts[index]}),
                                   XObject=Dictionary({"/Im%d" % (index + 1): images[index]})))
    save(pdf, "resources.pdf")


def duplicates():
    pdf = pikepdf.new()
    ramp = gray_ramp(16, 16)
    changed = bytearray(ramp)
    changed[100] ^= 1
    f1, f2 = font(pdf, "Helvetica", "F1"), font(pdf, "Helvetica", "F2")
    im1 = image(pdf, ramp, 16, 16, Name.DeviceGray)
    im2 = image(pdf, ramp, 16, 16, Name.DeviceGray)
    im3 = image(pdf, bytes(changed), 16, 16, Name.DeviceGray)
    draw = b"BT /F%d 18 Tf 20 160 Td (Same) Tj ET q 80 0 0 80 20 40 cm /Im%d Do Q"
    page(pdf, draw % (1, 1), Dictionary(Font=Dictionary(F1=f1), XObject=Dictionary(Im1=im1)))
    page(pdf, draw % (2, 2) + b" q 40 0 0 40 120 40 cm /Im3 Do Q",
         Dictionary(Font=Dictionary(F2=f2), XObject=Dictionary(Im2=im2, Im3=im3)))
    save(pdf, "duplicates.pdf")


def annots():
    pdf = pikepdf.new()
    first = page(pdf, b"", Dictionary())
    second = page(pdf, b"", Dictionary())
    rect = Array([10, 10, 50, 50])

    def annotation(subtype, **extra):
        return Dictionary(Type=Name.Annot, Subtype=Name("/" + subtype), Rect=rect, P=first, **extra)

    goto = Dictionary(S=Name.GoTo, D=Array([second, Name.Fit]))
    signature = pdf.make_indirect(Dictionary(Type=Name.Sig, Filter=Name("/Adobe.PPKLite")))
    first.Annots = Array([
        annotation("Text", Contents=String("inline")),
        pdf.make_indirect(annotation("Square")),
        pdf.make_indirect(annotation("Link", A=goto)),
        pdf.make_indirect(annotation("FileAttachment", FS=String("a.txt"))),
        pdf.make_indirect(annotation("Widget", FT=Name.Sig, T=String("signed"), V=signature)),
        pdf.make_indirect(annotation("Widget", FT=Name.Sig, T=String("unsigned"))),
        pdf.make_indirect(annotation("Widget", FT=Name.Tx, T=String("text"))),
    ])
    second.Annots = Array([pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=rect,
                                                        Dest=Array([first, Name.Fit])))])
    save(pdf, "annots.pdf")


def actions():
    pdf = pikepdf.new()
    properties = pdf.make_indirect(Dictionary(Type=Name("/OCMD")))
    properties.Self = properties
    form = pdf.make_stream(b"0 0 10 10 re f")
    form.Type = Name.XObject
    form.Subtype = Name.Form
    form.BBox = Array([0, 0, 10, 10])
    form.StructParents = 1
    obj = page(pdf, b"/Fm1 Do", Dictionary(Properties=Dictionary(P1=properties), XObject=Dictionary(Fm1=form)))
    second = page(pdf, b"", Dictionary())
    goto = Dictionary(S=Name.GoTo, D=Array([second, Name.Fit]))
    obj.StructParents = 0
    obj.AA = Dictionary(O=Dictionary(S=Name.JavaScript, JS=String("1;"),
                                     Next=Array([goto, pdf.make_indirect(goto)])))
    save(pdf, "actions.pdf")


def xmp(title):
    return ('<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
            'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
            '<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">'
            '<dc:title><rdf:Alt><rdf:li xml:lang="x-default">%s</rdf:li></rdf:Alt></dc:title>'
            '</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end="w"?>' % title).encode()


def metadata():
    pdf = pikepdf.new()
    plain = pdf.make_stream(xmp("Page one"), Type=Name.Metadata, Subtype=Name.XML)
    # Without /Type /Metadata, which qpdf writes uncompressed.
    packed = pdf.make_stream(zlib.compress(xmp("Page two")), Subtype=Name.XML, Filter=Name.FlateDecode)
    for index, stream in enumerate([plain, packed, plain]):
        page(pdf, b"BT /F1 12 Tf 20 20 Td (%d) Tj ET" % (index + 1),
             Dictionary(Font=Dictionary(F1=font(pdf, "Helvetica")))).Metadata = stream
    save(pdf, "metadata.pdf")
    pdf.save(os.path.join(here, "metadata-aes.pdf"), static_id=True,
             encryption=pikepdf.Encryption(owner="owner", user="", R=4, aes=True, metadata=True))


def tagged_page(pdf, text_ops, extra=None):
    helvetica = font(pdf, "Helvetica")
    resources = Dictionary(Font=Dictionary(F1=helvetica))
    if extra:
        resources.XObject = extra
    return page(pdf, text_ops, resources)


def marked(tag, mcid, text, y):
    return b"/%s <</MCID %d>> BDC BT /F1 12 Tf 20 %d Td (%s) Tj ET EMC " % (tag, mcid, y, text)


def element(pdf, kind, parent, pg=None, kids=None, **extra):
    elem = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name("/" + kind), P=parent, **extra))
    if pg is not None:
        elem.Pg = pg
    if kids is not None:
        elem.K = kids
    return elem


def tagged_root(pdf, lang, rolemap):
    root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot, RoleMap=rolemap))
    pdf.Root.StructTreeRoot = root
    pdf.Root.MarkInfo = Dictionary(Marked=True)
    pdf.Root.Lang = String(lang)
    return root


def tagged():
    pdf = pikepdf.new()
    root = tagged_root(pdf, "en-US", Dictionary(Para=Name.P, Fig=Name.Figure))
    root.Namespaces = Array([pdf.make_indirect(Dictionary(Type=Name.Namespace, NS=String("urn:first")))])
    root.ClassMap = Dictionary({"/Klass": Dictionary(O=Name.Layout)})
    form = pdf.make_stream(marked(b"Figure", 0, b"Figure", 5))
    form.Type = Name.XObject
    form.Subtype = Name.Form
    form.BBox = Array([0, 0, 200, 30])
    form.Resources = Dictionary(Font=Dictionary(F1=font(pdf, "Helvetica")))
    form.StructParents = 3
    p1 = tagged_page(pdf, marked(b"P", 0, b"Alpha one", 160) + marked(b"P", 1, b"Alpha two", 140))
    p2 = tagged_page(pdf, marked(b"P", 0, b"Alpha three", 160) + marked(b"P", 1, b"Bravo", 140) +
                     b"q 1 0 0 1 0 40 cm /Fm1 Do Q", Dictionary(Fm1=form))
    p3 = tagged_page(pdf, marked(b"Link", 0, b"Link text", 160) + marked(b"Span", 1, b"unowned", 140) +
                     marked(b"P", 2, b"Charlie", 120))
    link = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Link, Rect=Array([20, 155, 120, 175]),
                                        Border=Array([0, 0, 0]), StructParent=4, P=p3))
    p3.Annots = Array([link])
    for index, obj in enumerate([p1, p2, p3]):
        obj.StructParents = index
    document = element(pdf, "Document", root)
    sect = element(pdf, "Sect", document)
    a = element(pdf, "Para", sect, p1, Array([0, 1, Dictionary(Type=Name.MCR, Pg=p2, MCID=0)]),
                C=Name.Klass, ID=String("a"), R=1)
    b = element(pdf, "P", sect, p2, 1)
    fig = element(pdf, "Fig", sect, p2, Dictionary(Type=Name.MCR, Stm=form, MCID=0), Alt=String("figure"))
    ln = element(pdf, "Link", sect, p3, Array([0, Dictionary(Type=Name.OBJR, Obj=link)]))
    c = element(pdf, "P", sect, p3, 2, A=Dictionary(O=Name.Layout), R=1)
    sect.K = Array([a, b, fig, ln, c])
    document.K = Array([sect])
    root.K = Array([document])
    root.ParentTree = Dictionary(Nums=Array([0, Array([a, a]), 1, Array([a, b]), 2, Array([ln, None, c]),
                                             3, Array([fig]), 4, ln]))
    root.ParentTreeNextKey = 5
    save(pdf, "tagged.pdf")


def tagged2():
    pdf = pikepdf.new()
    root = tagged_root(pdf, "de-DE", Dictionary(Para=Name.H1, Note=Name.Span))
    p1 = tagged_page(pdf, marked(b"P", 0, b"Delta", 160))
    p1.StructParents = 0
    document = element(pdf, "Document", root)
    d = element(pdf, "Note", document, p1, 0)
    document.K = d
    root.K = document
    root.ParentTree = Dictionary(Nums=Array([0, Array([d])]))
    root.ParentTreeNextKey = 1
    save(pdf, "tagged2.pdf")


# The hostile files hold 100,000 objects each: too large to commit, they
# are made where the tests ask for them.
def hostile(directory):
    depth = 100000

    def one_page(name, build):
        pdf = pikepdf.new()
        root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot))
        pdf.Root.StructTreeRoot = root
        obj = tagged_page(pdf, marked(b"P", 0, b"deep", 160))
        obj.StructParents = 0
        leaf = build(pdf, root, obj)
        root.ParentTree = Dictionary(Nums=Array([0, Array([leaf])]))
        pdf.save(os.path.join(directory, name))

    def loop(pdf, root, obj):
        first = element(pdf, "Sect", root)
        second = element(pdf, "P", first, obj, 0)
        first.P = second
        first.K = second
        second.K = Array([0, first])
        root.K = first
        return second

    def chain(pdf, root, obj):
        parent = root
        elements = []
        for _ in range(depth):
            elements.append(element(pdf, "Div", parent))
            if parent is not root:
                parent.K = elements[-1]
            parent = elements[-1]
        root.K = elements[0]
        leaf = element(pdf, "P", parent, obj, 0)
        parent.K = leaf
        return leaf

    def untyped(pdf, root, obj):
        del root.Type
        leaf = element(pdf, "P", root, obj, 0)
        root.K = leaf
        return leaf

    one_page("loop.pdf", loop)
    one_page("chain.pdf", chain)
    one_page("untyped.pdf", untyped)

    pdf = pikepdf.new()
    root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot))
    pdf.Root.StructTreeRoot = root
    flat = element(pdf, "Document", root)
    root.K = flat
    nums = []
    kids = Array()
    pages = int(os.environ.get("FLAT_PAGES", "100000"))
    shared = font(pdf, "Helvetica")
    content = pdf.make_stream(marked(b"P", 0, b"x", 160))
    for index in range(pages):
        pdf.add_blank_page(page_size=(200, 200))
        obj = pdf.pages[-1].obj
        obj.Contents = content
        obj.Resources = Dictionary(Font=Dictionary(F1=shared))
        obj.StructParents = index
        kid = element(pdf, "P", flat, obj, 0)
        kids.append(kid)
        nums.append(index)
        nums.append(Array([kid]))
    flat.K = kids
    # Leaves of 64 pairs below nodes of 64, as a writer would balance it.
    leaves = []
    for start in range(0, len(nums), 128):
        part = nums[start:start + 128]
        leaves.append(pdf.make_indirect(Dictionary(Nums=Array(part), Limits=Array([part[0], part[-2]]))))
    middles = Array()
    for start in range(0, len(leaves), 64):
        part = leaves[start:start + 64]
        middles.append(pdf.make_indirect(Dictionary(Kids=Array(part),
                                                    Limits=Array([part[0].Limits[0], part[-1].Limits[1]]))))
    root.ParentTree = Dictionary(Kids=middles) if len(leaves) > 0 else Dictionary(Nums=Array(nums))
    pdf.save(os.path.join(directory, "flat.pdf"))


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "hostile":
        hostile(sys.argv[2])
        sys.exit(0)
    tagged()
    tagged2()
    resources()
    duplicates()
    annots()
    actions()
    metadata()

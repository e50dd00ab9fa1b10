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


if __name__ == "__main__":
    resources()
    duplicates()
    annots()
    actions()
    metadata()

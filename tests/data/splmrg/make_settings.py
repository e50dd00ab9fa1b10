#!/usr/bin/python3
# Makes the files of the tests of merged resources, colour and document-level
# settings with pikepdf (python3-pikepdf). The outputs are committed; the
# tests need no pikepdf to read them. The embedded fonts are subset with
# fontTools (python3-fonttools).
#
#   dr_plain.pdf      a page whose resources, shared with the form's /DR, hold
#                     /Helv as Helvetica without program, /CS0 an Indexed
#                     space over DeviceRGB, /Fm a form drawing a red square,
#                     /GS0 a graphics state and /ProcSet [/PDF /Text]
#   dr_embedded.pdf   the same names: /Helv DejaVu Sans embedded, /CS0 an
#                     ICCBased space (ghostscript's default_rgb.icc), /Fm a
#                     blue square, /GS0 equal, /ProcSet [/PDF /ImageB]
#   dr_other.pdf      as dr_embedded.pdf, /Helv DejaVu Sans Bold embedded
#   pdfa_rgb.pdf      PDF/A-2b with ghostscript's default_rgb.icc as output
#                     intent: page 1 fills in DeviceRGB and DeviceGray, draws
#                     a DeviceGray image and a graphics state with /OPM 1;
#                     page 2 draws an Indexed image over DeviceRGB and a form
#                     with resources of its own
#   pdfa_cmyk.pdf     the same made for ghostscript's default_cmyk.icc, page 1
#                     filling in DeviceCMYK
#   sep_a.pdf         PDF/A-2b pages filling in a Separation "Spot" (a
#   sep_b.pdf         numbered array) whose DeviceRGB tints are red, and blue
#   pdfa2a.pdf        a page claiming PDF/A-2a, pdfa1b.pdf PDF/A-1b
#   v13.pdf           a PDF 1.3 page
#   catalog.pdf       three pages; the catalog opens page 2 by a GoTo action,
#                     sets PageMode, PageLayout, ViewerPreferences, Lang,
#                     MarkInfo and a PieceInfo with an entry of another
#                     application and one of the library's own
#   uri.pdf           a page whose catalog opens a URI action
import io
import os
import zlib
import pikepdf
from fontTools import subset
from pikepdf import Array, Dictionary, Name, String

from make import gray_ramp, image

here = os.path.dirname(os.path.abspath(__file__))
profiles = "/usr/share/color/icc/ghostscript/"
fonts = "/usr/share/fonts/truetype/dejavu/"


def save(pdf, name, version=None):
    pdf.save(os.path.join(here, name), static_id=True, force_version=version)


def new_page(pdf, content, resources, size=(200, 200)):
    pdf.add_blank_page(page_size=size)
    obj = pdf.pages[-1].obj
    obj.Contents = pdf.make_stream(content)
    obj.Resources = resources
    return obj


def profile(pdf, name, components):
    with open(profiles + name, "rb") as f:
        stream = pdf.make_stream(zlib.compress(f.read()))
    stream.Filter = Name.FlateDecode
    stream.N = components
    return stream


def form(pdf, content, resources=None):
    stream = pdf.make_stream(content)
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    stream.BBox = Array([0, 0, 100, 100])
    if resources is not None:
        stream.Resources = resources
    return stream


def embedded_font(pdf, path, base):
    # The glyphs the page shows, kept small with fontTools.
    options = subset.Options()
    font = subset.load_font(path, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="Helv")
    subsetter.subset(font)
    data = io.BytesIO()
    font.save(data)
    program = data.getvalue()
    stream = pdf.make_stream(zlib.compress(program))
    stream.Filter = Name.FlateDecode
    stream.Length1 = len(program)
    descriptor = pdf.make_indirect(Dictionary(
        Type=Name.FontDescriptor, FontName=Name("/" + base), Flags=32,
        FontBBox=Array([-1021, -463, 1793, 1232]), ItalicAngle=0, Ascent=928, Descent=-236,
        CapHeight=729, StemV=80, FontFile2=stream))
    return pdf.make_indirect(Dictionary(
        Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + base), FirstChar=32, LastChar=126,
        Widths=Array([600] * 95), Encoding=Name.WinAnsiEncoding, FontDescriptor=descriptor))


def plain_font(pdf):
    return pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica,
                                        Encoding=Name.WinAnsiEncoding))


def with_form_resources(pdf, resources):
    resources = pdf.make_indirect(resources)
    pdf.Root.AcroForm = Dictionary(Fields=Array(), DR=resources, DA=String("/Helv 0 Tf 0 g"))
    return resources


def default_resources(name, helv, space, square):
    pdf = pikepdf.new()
    resources = Dictionary(
        Font=Dictionary(Helv=helv(pdf)),
        ColorSpace=Dictionary(CS0=space(pdf)),
        XObject=Dictionary(Fm=form(pdf, square)),
        ExtGState=Dictionary(GS0=Dictionary(Type=Name.ExtGState, CA=0.5)),
        ProcSet=Array([Name.PDF, Name.Text if name == "dr_plain.pdf" else Name.ImageB]))
    resources = with_form_resources(pdf, resources)
    new_page(pdf, b"BT /Helv 18 Tf 20 160 Td (Helv) Tj ET q 1 0 0 1 20 20 cm /Fm Do Q", resources)
    save(pdf, name)


def indexed_rgb(pdf):
    return Array([Name.Indexed, Name.DeviceRGB, 1, String(b"\xff\x00\x00\x00\x00\xff")])


def icc_rgb(pdf):
    return Array([Name.ICCBased, profile(pdf, "default_rgb.icc", 3)])


def resources_fixtures():
    default_resources("dr_plain.pdf", plain_font, indexed_rgb, b"1 0 0 rg 0 0 50 50 re f")
    default_resources("dr_embedded.pdf", lambda pdf: embedded_font(pdf, fonts + "DejaVuSans.ttf", "DejaVuSans"),
                      icc_rgb, b"0 0 1 rg 0 0 50 50 re f")
    default_resources("dr_other.pdf",
                      lambda pdf: embedded_font(pdf, fonts + "DejaVuSans-Bold.ttf", "DejaVuSans-Bold"),
                      icc_rgb, b"0 0 1 rg 0 0 50 50 re f")


def claim(pdf, part, conformance):
    with pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False) as meta:
        meta["pdfaid:part"] = str(part)
        meta["pdfaid:conformance"] = conformance
        meta["dc:title"] = "Fixture"


def pdfa_intent(pdf, name, components):
    intent = Dictionary(Type=Name.OutputIntent, S=Name.GTS_PDFA1,
                        OutputConditionIdentifier=String("Custom"),
                        DestOutputProfile=profile(pdf, name, components))
    pdf.Root.OutputIntents = Array([pdf.make_indirect(intent)])


def colour(name, intent, components, fills):
    pdf = pikepdf.new()
    pdfa_intent(pdf, intent, components)
    gray = image(pdf, gray_ramp(32, 32), 32, 32, Name.DeviceGray)
    state = Dictionary(Type=Name.ExtGState, OPM=1, OP=False)
    new_page(pdf, b"q /GS0 gs " + fills + b" 0.5 g 10 110 80 80 re f q 80 0 0 80 110 110 cm /Im1 Do Q Q",
             Dictionary(XObject=Dictionary(Im1=gray), ExtGState=Dictionary(GS0=state)))
    indexed = image(pdf, bytes([0, 1] * 128), 16, 16,
                    Array([Name.Indexed, Name.DeviceRGB, 1, String(b"\x20\x40\xc0\xe0\xa0\x10")]))
    inner = form(pdf, b"0 0.5 1 rg 0 0 60 60 re f 0.25 g 60 60 40 40 re f", Dictionary())
    new_page(pdf, b"q 160 0 0 160 20 20 cm /Im2 Do Q q 1 0 0 1 50 50 cm /Fm Do Q",
             Dictionary(XObject=Dictionary(Im2=indexed, Fm=inner)))
    claim(pdf, 2, "B")
    save(pdf, name)


def separation(name, tint):
    pdf = pikepdf.new()
    function = Dictionary(FunctionType=2, Domain=Array([0, 1]), C0=Array([1, 1, 1]), C1=Array(tint), N=1)
    space = pdf.make_indirect(Array([Name.Separation, Name.Spot, Name.DeviceRGB, function]))
    new_page(pdf, b"/CS0 cs 1 scn 20 20 160 160 re f", Dictionary(ColorSpace=Dictionary(CS0=space)))
    claim(pdf, 2, "B")
    save(pdf, name)


def claimed(name, part, conformance, version):
    pdf = pikepdf.new()
    new_page(pdf, b"0 0 1 rg 20 20 160 160 re f", Dictionary())
    if part is not None:
        claim(pdf, part, conformance)
    save(pdf, name, version)


def catalog():
    pdf = pikepdf.new()
    for index in range(3):
        new_page(pdf, b"0 g 20 20 %d 20 re f" % (40 * (index + 1)), Dictionary())
    root = pdf.Root
    root.OpenAction = Dictionary(S=Name.GoTo, D=Array([pdf.pages[1].obj, Name.Fit]))
    root.PageMode = Name.UseThumbs
    root.PageLayout = Name.TwoColumnLeft
    root.ViewerPreferences = Dictionary(HideToolbar=True, Direction=Name.R2L)
    root.Lang = String("de-CH")
    root.MarkInfo = Dictionary(Marked=True)
    root.PieceInfo = Dictionary({
        "/Other": Dictionary(LastModified=String("D:20200101000000Z"), Private=String("other")),
        "/Calvorin AG": Dictionary(LastModified=String("D:20200101000000Z"),
                                   Private=Dictionary(Stamps=Dictionary(), Fonts=Dictionary())),
    })
    save(pdf, "catalog.pdf")
    pdf = pikepdf.new()
    new_page(pdf, b"0 g 20 20 40 40 re f", Dictionary())
    pdf.Root.OpenAction = Dictionary(S=Name.URI, URI=String("https://example.org/"))
    save(pdf, "uri.pdf")


if __name__ == "__main__":
    resources_fixtures()
    colour("pdfa_rgb.pdf", "default_rgb.icc", 3, b"1 0 0 rg 10 10 80 80 re f 0.2 0.6 0.3 rg 110 10 80 80 re f")
    colour("pdfa_cmyk.pdf", "default_cmyk.icc", 4, b"0 1 1 0 k 10 10 80 80 re f 0.6 0 0.6 0.2 k 110 10 80 80 re f")
    separation("sep_a.pdf", [1, 0, 0])
    separation("sep_b.pdf", [0, 0, 1])
    claimed("pdfa2a.pdf", 2, "A", None)
    claimed("pdfa1b.pdf", 1, "B", "1.4")
    claimed("v13.pdf", None, None, "1.3")
    catalog()

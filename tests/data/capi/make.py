#!/usr/bin/python3
# Makes the documents the C interface's document tests open: pages with
# boxes and rotations, a portable collection, a dynamic XFA form still to be
# rendered, and headers naming versions no conformance code has. Needs the
# Debian package python3-pikepdf; the outputs are committed.
#
#   boxes.pdf        page 1: MediaBox 0 0 612 792, Rotate 90
#                    page 2: CropBox 50 50 550 750
#                    page 3: Rotate -90; page 4: Rotate 45
#                    page 5: TrimBox and ArtBox of its own, BleedBox only
#                            in the page tree's root
#                    page 6: MediaBox 0 0 600 800, CropBox 50 50 550 750,
#                            Rotate 90
#                    page 7: no MediaBox anywhere
#                    page 8: MediaBox 0 0 0 0 (read as Letter)
#   collection.pdf   a catalog with /Collection
#   xfa.pdf          NeedsRendering true with an XFA stream
#   header-*.pdf     one page whose header reads %PDF-1.8, %PDF-1.9,
#                    %PDF-2.01, %PDF-1. (no minor version), %PDF-0.9 or
#                    %PDF-3.0
#   encrypt-v4-40.pdf  a 40-bit key and RC4 crypt filters of 5-byte keys
#                    under the standard handler's revision 4 (made with
#                    128-bit keys and the user password "user")
#   encrypt-integer.pdf  a trailer whose /Encrypt is the integer 7
import os

import pikepdf
from pikepdf import Array, Dictionary, Name

here = os.path.dirname(os.path.abspath(__file__))


def blank(pdf, **entries):
    page = pdf.add_blank_page(page_size=(612, 792))
    for key, value in entries.items():
        page.obj[Name("/" + key)] = value
    return page


def save(pdf, name):
    pdf.save(os.path.join(here, name), static_id=True,
             compress_streams=False, object_stream_mode=pikepdf.ObjectStreamMode.disable)


def boxes():
    pdf = pikepdf.new()
    blank(pdf, Rotate=90)
    blank(pdf, CropBox=Array([50, 50, 550, 750]))
    blank(pdf, Rotate=-90)
    blank(pdf, Rotate=45)
    blank(pdf, TrimBox=Array([10, 20, 600, 780]), ArtBox=Array([30, 40, 500, 700]))
    blank(pdf, MediaBox=Array([0, 0, 600, 800]), CropBox=Array([50, 50, 550, 750]), Rotate=90)
    del blank(pdf).obj.MediaBox
    blank(pdf, MediaBox=Array([0, 0, 0, 0]))
    pdf.Root.Pages.BleedBox = Array([0, 0, 100, 100])
    save(pdf, "boxes.pdf")


def collection():
    pdf = pikepdf.new()
    blank(pdf)
    pdf.Root.Collection = Dictionary(Type=Name.Collection, View=Name.D)
    save(pdf, "collection.pdf")


def xfa():
    pdf = pikepdf.new()
    blank(pdf)
    pdf.Root.NeedsRendering = True
    pdf.Root.AcroForm = Dictionary(Fields=Array(), XFA=pdf.make_stream(b"<xdp:xdp/>"))
    save(pdf, "xfa.pdf")


# Headers of a different length take the difference from the binary comment
# of the second line, so that every offset of the file stays right.
def header(version, name):
    pdf = pikepdf.new()
    blank(pdf)
    path = os.path.join(here, name)
    save(pdf, name)
    data = open(path, "rb").read()
    first, second, rest = data.split(b"\n", 2)
    assert first.startswith(b"%PDF-") and second.startswith(b"%")
    line = b"%PDF-" + version
    grow = len(line) - len(first)
    comment = second[:len(second) - grow] if grow > 0 else second + b"\xbf" * -grow
    open(path, "wb").write(line + b"\n" + comment + b"\n" + rest)


# Patches keep the length of the text they replace, so every offset stays.
def patch(name, old, new):
    path = os.path.join(here, name)
    data = open(path, "rb").read()
    assert len(old) == len(new) and data.count(old) == 1
    open(path, "wb").write(data.replace(old, new))


def encrypt_v4_40():
    pdf = pikepdf.new()
    blank(pdf)
    pdf.save(os.path.join(here, "encrypt-v4-40.pdf"), static_id=True, compress_streams=False,
             object_stream_mode=pikepdf.ObjectStreamMode.disable,
             encryption=pikepdf.Encryption(user="user", owner="owner", R=4, aes=False, metadata=False))
    patch("encrypt-v4-40.pdf", b"/CFM /V2 /Length 16", b"/CFM /V2 /Length 5 ")
    patch("encrypt-v4-40.pdf", b"/Filter /Standard /Length 128", b"/Filter /Standard /Length 40 ")


def encrypt_integer():
    pdf = pikepdf.new()
    blank(pdf)
    save(pdf, "encrypt-integer.pdf")
    identifier = b"<31415926535897932384626433832795>"
    patch("encrypt-integer.pdf", b"/ID [" + identifier * 2 + b"]",
          b"/Encrypt 7".ljust(len(identifier) * 2 + 6))


boxes()
collection()
xfa()
header(b"1.8", "header-1.8.pdf")
header(b"1.9", "header-1.9.pdf")
header(b"2.01", "header-2.01.pdf")
header(b"1.", "header-1.dot.pdf")
header(b"0.9", "header-0.9.pdf")
header(b"3.0", "header-3.0.pdf")
encrypt_v4_40()
encrypt_integer()

"""Writes the documents the document traverser is checked on into a folder.

Reports (their expected reports are derived by expected.py):
  remote.pdf   a link going to [0 /Fit] of another file, and one to a page
               object of this file there; a GoTo [p /XYZ 0 792] in the
               outline and on page 2.
  outline.pdf  an outline whose first item's second child has itself as
               /Prev, and whose first item's /Last is its first child.
  states.pdf   appearances whose /N is null, a name, a stream, and a
               subdictionary of states without /AS (with /D one as well).
  triggers.pdf a document /WC action to an unknown destination type, and
               page-open and annotation /PO actions to a page given as 3.
Hostile files:
  kids.pdf     a page-tree node listing itself; parents.pdf a /Parent ring;
  ring.pdf     an outline whose last /Next returns to the first item and
               whose child's /First is its grandparent;
  form.pdf     a form drawing itself; pattern.pdf a tiling pattern painting
               with itself; smask.pdf an image that is its own /SMask;
  contents.pdf a /Contents array holding itself;
  dag.pdf      30 levels of forms, each drawing the next level twice.

usage: make.py FOLDER"""
import pathlib
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream


def new(pages=1):
    pdf = pikepdf.new()
    for _ in range(pages):
        pdf.add_blank_page(page_size=(200, 200))
    return pdf


def save(pdf, folder, name):
    pdf.save(folder / name, static_id=True)


def link(pdf, action=None, dest=None):
    entries = dict(Type=Name.Annot, Subtype=Name.Link, Rect=Array([0, 0, 10, 10]))
    if action is not None:
        entries["A"] = action
    if dest is not None:
        entries["Dest"] = dest
    return pdf.make_indirect(Dictionary(**entries))


def outline_root(pdf, items):
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    for index, item in enumerate(items):
        item.Parent = root
        if index > 0:
            item.Prev = items[index - 1]
            items[index - 1].Next = item
    root.First, root.Last = items[0], items[-1]
    pdf.Root.Outlines = root
    return root


def remote(folder):
    pdf = new(2)
    first, second = (page.obj for page in pdf.pages)
    goto_r = Dictionary(S=Name.GoToR, F=pikepdf.String("other.pdf"), D=Array([0, Name.Fit]))
    goto_r_object = Dictionary(S=Name.GoToR, F=pikepdf.String("other.pdf"), D=Array([first, Name.Fit]))
    first.Annots = Array([link(pdf, goto_r), link(pdf, goto_r_object)])
    short = Array([first, Name.XYZ, 0, 792])
    second.Annots = Array([link(pdf, Dictionary(S=Name.GoTo, D=short))])
    item = pdf.make_indirect(Dictionary(Title=pikepdf.String("Short"), Dest=short))
    outline_root(pdf, [item])
    save(pdf, folder, "remote.pdf")


def outline(folder):
    pdf = new()
    page = pdf.pages[0].obj
    dest = Array([page, Name.Fit])
    items = [pdf.make_indirect(Dictionary(Title=pikepdf.String(t), Dest=dest)) for t in ("A", "B")]
    outline_root(pdf, items)
    children = [pdf.make_indirect(Dictionary(Title=pikepdf.String(t), Parent=items[0])) for t in ("A1", "A2")]
    children[0].Next, children[1].Prev = children[1], children[1]
    items[0].First, items[0].Last = children[0], children[0]
    save(pdf, folder, "outline.pdf")


def appearance(pdf):
    return pdf.make_indirect(Stream(pdf, b"", Type=Name.XObject, Subtype=Name.Form, BBox=Array([0, 0, 10, 10])))


def states(folder):
    pdf = new()
    page = pdf.pages[0].obj
    def annot(ap):
        return pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Square, Rect=Array([0, 0, 10, 10]), AP=ap))
    page.Annots = Array([
        annot(Dictionary(N=None)),
        annot(Dictionary(N=Name.Off)),
        annot(Dictionary(N=appearance(pdf))),
        annot(Dictionary(N=Dictionary(On=appearance(pdf)), D=Dictionary(On=appearance(pdf)))),
    ])
    save(pdf, folder, "states.pdf")


def triggers(folder):
    pdf = new()
    page = pdf.pages[0].obj
    pdf.Root.AA = Dictionary(WC=Dictionary(S=Name.GoTo, D=Array([page, Name.Zoom])))
    bad = Dictionary(S=Name.GoTo, D=Array([3, Name.Fit]))
    page.AA = Dictionary(O=bad)
    annot = link(pdf)
    annot.AA = Dictionary(PO=bad)
    page.Annots = Array([annot])
    save(pdf, folder, "triggers.pdf")


def kids(folder):
    pdf = new()
    pages = pdf.Root.Pages
    pages.Kids.append(pages)
    save(pdf, folder, "kids.pdf")


def parents(folder):
    pdf = new()
    first = pdf.make_indirect(Dictionary(Type=Name.Pages))
    second = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=first))
    first.Parent = second
    pdf.pages[0].obj.Parent = first
    pdf.pages[0].obj.MediaBox = Array([0, 0, 200, 200])
    save(pdf, folder, "parents.pdf")


def ring(folder):
    pdf = new()
    items = [pdf.make_indirect(Dictionary(Title=pikepdf.String(t))) for t in ("A", "B", "C")]
    outline_root(pdf, items)
    items[2].Next = items[0]
    child = pdf.make_indirect(Dictionary(Title=pikepdf.String("B1"), Parent=items[1], First=pdf.Root.Outlines))
    items[1].First = items[1].Last = child
    save(pdf, folder, "ring.pdf")


def drawing(pdf, page, content, **resources):
    page.Contents = pdf.make_indirect(Stream(pdf, content))
    page.Resources = Dictionary(**resources)


def form(folder):
    pdf = new()
    xobject = pdf.make_indirect(Stream(pdf, b"0 0 1 1 re f /F Do", Type=Name.XObject, Subtype=Name.Form,
                                       BBox=Array([0, 0, 10, 10])))
    xobject.Resources = Dictionary(XObject=Dictionary(F=xobject))
    drawing(pdf, pdf.pages[0].obj, b"/F Do", XObject=Dictionary(F=xobject))
    save(pdf, folder, "form.pdf")


def pattern(folder):
    pdf = new()
    tile = pdf.make_indirect(Stream(pdf, b"/Pattern cs /P scn 0 0 1 1 re f", PatternType=1, PaintType=1,
                                    TilingType=1, BBox=Array([0, 0, 10, 10]), XStep=10, YStep=10))
    tile.Resources = Dictionary(Pattern=Dictionary(P=tile))
    drawing(pdf, pdf.pages[0].obj, b"/Pattern cs /P scn 0 0 100 100 re f", Pattern=Dictionary(P=tile))
    save(pdf, folder, "pattern.pdf")


def smask(folder):
    pdf = new()
    image = pdf.make_indirect(Stream(pdf, b"\x80", Type=Name.XObject, Subtype=Name.Image, Width=1, Height=1,
                                     ColorSpace=Name.DeviceGray, BitsPerComponent=8))
    image.SMask = image
    drawing(pdf, pdf.pages[0].obj, b"q 10 0 0 10 0 0 cm /I Do Q", XObject=Dictionary(I=image))
    save(pdf, folder, "smask.pdf")


def contents(folder):
    pdf = new()
    page = pdf.pages[0].obj
    stream = pdf.make_indirect(Stream(pdf, b"0 0 1 1 re f"))
    array = pdf.make_indirect(Array([stream]))
    array.append(array)
    page.Contents = array
    save(pdf, folder, "contents.pdf")


def dag(folder, levels=30):
    pdf = new()
    child = None
    for _ in range(levels):
        content = b"/C Do /C Do" if child is not None else b"0 0 1 1 re f"
        resources = Dictionary(XObject=Dictionary(C=child)) if child is not None else Dictionary()
        child = pdf.make_indirect(Stream(pdf, content, Type=Name.XObject, Subtype=Name.Form,
                                         BBox=Array([0, 0, 10, 10]), Resources=resources))
    drawing(pdf, pdf.pages[0].obj, b"/C Do", XObject=Dictionary(C=child))
    save(pdf, folder, "dag.pdf")


if __name__ == "__main__":
    target = pathlib.Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    for make in (remote, outline, states, triggers, kids, parents, ring, form, pattern, smask, contents, dag):
        make(target)

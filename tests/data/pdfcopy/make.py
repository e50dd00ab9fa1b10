#!/usr/bin/python3
# Makes the files of the whole-document copier's tests with pikepdf
# (python3-pikepdf). The outputs are committed; the tests need no pikepdf to
# read them.
#
#   inherited.pdf  ten pages below a Pages node that gives MediaBox, CropBox,
#                  an indirect Resources and Rotate 270 to pages 1 to 7; page 8
#                  has Rotate 2147483610 (90 modulo 360), page 9 Rotate 45 (no
#                  multiple of 90), page 10 Rotate -90
#   outline.pdf    items A (open, three children of which a2 is open with
#                  two), B (the same, closed) and C (no children, a stray Count)
#   loop.pdf       three top items whose last Next leads back to the first
#   threads.pdf    three pages; thread T1 has one bead on page 2, T2 a bead
#                  on page 1 and one on page 3
#   rho.pdf        one page whose thread's ring runs b1 -> b2 -> b3 -> b2
#   struct.pdf     two pages under a structure tree Document -> (P, Sect ->
#                  (P, P)) whose elements name their parent and page
import os
import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))


def new_pdf(pages):
    pdf = pikepdf.new()
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    for index in range(pages):
        text = b"BT /F1 24 Tf 72 700 Td (Page %d) Tj ET" % (index + 1)
        pdf.add_blank_page(page_size=(612, 792))
        page = pdf.pages[-1]
        page.obj.Contents = pdf.make_stream(text)
        page.obj.Resources = Dictionary(Font=Dictionary(F1=font))
    return pdf


def save(pdf, name):
    pdf.save(os.path.join(here, name), static_id=True)


def inherited():
    pdf = new_pdf(10)
    root = pdf.Root.Pages
    resources = pdf.make_indirect(pdf.pages[0].obj.Resources)
    node = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=root, Kids=Array(), Count=7,
                                        MediaBox=Array([0, 0, 500, 700]), CropBox=Array([10, 10, 490, 690]),
                                        Resources=resources, Rotate=270))
    kids = Array([node])
    for index, page in enumerate(list(root.Kids)):
        if index < 7:
            for key in ("/MediaBox", "/Resources"):
                del page[key]
            page.Parent = node
            node.Kids.append(page)
        else:
            kids.append(page)
    root.Kids = kids
    root.Kids[1].Rotate = 2147483610
    root.Kids[2].Rotate = 45
    root.Kids[3].Rotate = -90
    save(pdf, "inherited.pdf")


def item(pdf, title, page, **entries):
    return pdf.make_indirect(Dictionary(Title=String(title), Dest=Array([page, Name.Fit]), **entries))


def chain(parent, children):
    for previous, current in zip(children, children[1:]):
        previous.Next = current
        current.Prev = previous
    for child in children:
        child.Parent = parent
    parent.First = children[0]
    parent.Last = children[-1]


def outline():
    pdf = new_pdf(3)
    page = pdf.pages[0].obj
    outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    tops = []
    for title, sign in (("A", 1), ("B", -1)):
        top = item(pdf, title, page, Count=3 * sign)
        kids = [item(pdf, title + "1", page), item(pdf, title + "2", page, Count=2), item(pdf, title + "3", page)]
        chain(kids[1], [item(pdf, title + "2a", page), item(pdf, title + "2b", page)])
        chain(top, kids)
        tops.append(top)
    tops.append(item(pdf, "C", page, Count=7))
    chain(outlines, tops)
    outlines.Count = 3
    pdf.Root.Outlines = outlines
    save(pdf, "outline.pdf")


def loop():
    pdf = new_pdf(1)
    page = pdf.pages[0].obj
    outlines = pdf.make_indirect(Dictionary(Type=Name.Outlines))
    tops = [item(pdf, title, page) for title in ("One", "Two", "Three")]
    chain(outlines, tops)
    tops[-1].Next = tops[0]
    outlines.Count = 3
    pdf.Root.Outlines = outlines
    save(pdf, "loop.pdf")


def bead(pdf, page, thread):
    made = pdf.make_indirect(Dictionary(Type=Name.Bead, T=thread, P=page.obj, R=Array([72, 72, 300, 300])))
    page.obj.B = Array(list(page.obj.get("/B", Array())) + [made])
    return made


def ring(beads):
    for current, following in zip(beads, beads[1:] + beads[:1]):
        current.N = following
        following.V = current


def threads():
    pdf = new_pdf(3)
    single = pdf.make_indirect(Dictionary(Type=Name.Thread, I=Dictionary(Title=String("T1"))))
    double = pdf.make_indirect(Dictionary(Type=Name.Thread, I=Dictionary(Title=String("T2"))))
    only = bead(pdf, pdf.pages[1], single)
    ring([only])
    single.F = only
    pair = [bead(pdf, pdf.pages[0], double), bead(pdf, pdf.pages[2], double)]
    ring(pair)
    double.F = pair[0]
    pdf.Root.Threads = pdf.make_indirect(Array([single, double]))
    save(pdf, "threads.pdf")


def rho():
    pdf = new_pdf(1)
    thread = pdf.make_indirect(Dictionary(Type=Name.Thread))
    beads = [bead(pdf, pdf.pages[0], thread) for _ in range(3)]
    ring(beads)
    beads[2].N = beads[1]
    thread.F = beads[0]
    pdf.Root.Threads = pdf.make_indirect(Array([thread]))
    save(pdf, "rho.pdf")


def struct():
    pdf = new_pdf(2)
    root = pdf.make_indirect(Dictionary(Type=Name.StructTreeRoot))

    def element(kind, parent, page, kids):
        made = pdf.make_indirect(Dictionary(Type=Name.StructElem, S=Name(kind), P=parent, Pg=page.obj, K=kids))
        return made

    document = element("/Document", root, pdf.pages[0], Array())
    first = element("/P", document, pdf.pages[0], 0)
    section = element("/Sect", document, pdf.pages[1], Array())
    section.K = Array([element("/P", section, pdf.pages[1], 0), element("/P", section, pdf.pages[1], 1)])
    document.K = Array([first, section])
    root.K = document
    root.ParentTree = pdf.make_indirect(Dictionary(Nums=Array([0, Array([first]), 1, Array(list(section.K))])))
    for index, page in enumerate(pdf.pages):
        page.obj.StructParents = index
    pdf.Root.StructTreeRoot = root
    pdf.Root.MarkInfo = Dictionary(Marked=True)
    save(pdf, "struct.pdf")


for make in (inherited, outline, loop, threads, rho, struct):
    make()

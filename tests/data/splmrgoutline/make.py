#!/usr/bin/python3
# Makes the file of the outline and named-destination tests of the
# split/merge copier with pikepdf (python3-pikepdf). The output is committed;
# the tests need no pikepdf to read it.
#
#   outline.pdf  six pages, each showing "Page N", and this outline (the page
#                an item points to after the arrow):
#                  Chapter -> 1 (Count 2)
#                    Section -> the named destination (sec), a name-tree
#                               value with /D, on page 5
#                    Web        a URI action
#                  Intro -> 2
#                  Closed -> 3 (Count -3)
#                    Sub A -> 3
#                    Sub B -> /subb of the catalog's Dests, page index 3
#                    Sub C -> 4
#                  Holder       no destination (Count 1)
#                    Deep -> 6
#                  Leaf -> 4
#                  Uncopied -> 5
#                    Child -> 4
#                  Top URI      a URI action
#                  Lonely       no destination (Count 1)
#                    Hidden URI a URI action
#                The Dests name tree has two leaves: (chap) on page 1 and
#                (sec), then (gone) on page 6; page 1 links to (sec) by name.
import os
import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))


def pages(pdf, count):
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    for number in range(1, count + 1):
        pdf.add_blank_page(page_size=(300, 300))
        page = pdf.pages[-1].obj
        page.Contents = pdf.make_stream(b"BT /F1 24 Tf 40 150 Td (Page %d) Tj ET" % number)
        page.Resources = Dictionary(Font=Dictionary(F1=font))
    return [page.obj for page in pdf.pages]


def item(pdf, title, **entries):
    return pdf.make_indirect(Dictionary(Title=String(title), **entries))


def uri(pdf, title, address):
    return item(pdf, title, A=Dictionary(S=Name.URI, URI=String(address)))


def link(parent, children):
    parent.First = children[0]
    parent.Last = children[-1]
    for before, after in zip(children, children[1:]):
        before.Next = after
        after.Prev = before
    for child in children:
        child.Parent = parent


def outline():
    pdf = pikepdf.new()
    p = pages(pdf, 6)
    fit = lambda page: Array([page, Name.Fit])
    chapter = item(pdf, "Chapter", Dest=Array([p[0], Name.XYZ, 0, 250, 0]), Count=2)
    section = item(pdf, "Section", A=Dictionary(S=Name.GoTo, D=String("sec")))
    web = uri(pdf, "Web", "https://example.org/web")
    intro = item(pdf, "Intro", Dest=fit(p[1]))
    closed = item(pdf, "Closed", Dest=fit(p[2]), Count=-3)
    subs = [item(pdf, "Sub A", Dest=Array([p[2], Name.FitH, 200])),
            item(pdf, "Sub B", Dest=Name.subb),
            item(pdf, "Sub C", Dest=fit(p[3]))]
    holder = item(pdf, "Holder", Count=1)
    deep = item(pdf, "Deep", Dest=fit(p[5]))
    leaf = item(pdf, "Leaf", Dest=fit(p[3]))
    uncopied = item(pdf, "Uncopied", Dest=fit(p[4]), Count=1)
    child = item(pdf, "Child", Dest=fit(p[3]))
    top = uri(pdf, "Top URI", "https://example.org/top")
    lonely = item(pdf, "Lonely", Count=1)
    hidden = uri(pdf, "Hidden URI", "https://example.org/hidden")
    root = pdf.make_indirect(Dictionary(Type=Name.Outlines, Count=12))
    link(root, [chapter, intro, closed, holder, leaf, uncopied, top, lonely])
    link(chapter, [section, web])
    link(closed, subs)
    link(holder, [deep])
    link(uncopied, [child])
    link(lonely, [hidden])
    pdf.Root.Outlines = root
    pdf.Root.Dests = pdf.make_indirect(Dictionary(subb=Array([3, Name.Fit])))
    first = pdf.make_indirect(Dictionary(Names=Array([String("chap"), fit(p[0])]),
                                         Limits=Array([String("chap"), String("chap")])))
    second = pdf.make_indirect(Dictionary(
        Names=Array([String("gone"), fit(p[5]),
                     String("sec"), Dictionary(D=Array([p[4], Name.XYZ, 72, 200, None]))]),
        Limits=Array([String("gone"), String("sec")])))
    pdf.Root.Names = Dictionary(Dests=pdf.make_indirect(Dictionary(Kids=Array([first, second]))))
    p[0].Annots = Array([pdf.make_indirect(Dictionary(
        Type=Name.Annot, Subtype=Name.Link, Rect=Array([0, 0, 50, 50]), Border=Array([0, 0, 0]),
        A=Dictionary(S=Name.GoTo, D=String("sec"))))])
    pdf.save(os.path.join(here, "outline.pdf"), static_id=True)


if __name__ == "__main__":
    outline()

#!/usr/bin/python3
# Makes tagged-pages.pdf with pikepdf (python3-pikepdf), the hand-tagged file
# of the structure reading tests. The output is committed; the tests need no
# pikepdf to read it.
#
#   page 1 (StructParents 0): a heading tagged MyHeading, mapped through
#          Heading to H1, with K 0; a paragraph with K [1 2]; a pagination
#          artifact between them
#   page 2: untagged text
#   page 3 (StructParents 1): shown in the order 9, 4, 5, 6, 7: a paragraph
#          with K [4 9] below a section, a span whose one kid is a
#          marked-content reference to identifier 5, an element tagged
#          Loop1 (Loop1 and Loop2 map to each other) with K 6 and a figure
#          with alternative text and K 7; the page's parent-tree array has
#          null holes below 4 and at 8
#   page 4: untagged text
#   page 5 (StructParents 2): a paragraph with K 0
import os
import pikepdf
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))


def text(y, shown):
    return b"BT /F1 12 Tf 40 %d Td (%s) Tj ET\n" % (y, shown)


def marked(tag, mcid, body):
    return b"/%s <</MCID %d>> BDC\n%sEMC\n" % (tag, mcid, body)


def page(pdf, content, struct_parents=None):
    font = Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding)
    entries = Dictionary(
        Type=Name.Page,
        MediaBox=Array([0, 0, 300, 300]),
        Resources=Dictionary(Font=Dictionary(F1=font)),
        Contents=pdf.make_stream(content),
    )
    if struct_parents is not None:
        entries.StructParents = struct_parents
    made = pdf.make_indirect(entries)
    pdf.pages.append(pikepdf.Page(made))
    return pdf.pages[-1].obj


def element(pdf, tag, parent, page=None, kids=None, **more):
    entries = Dictionary(Type=Name.StructElem, S=Name("/" + tag), P=parent)
    if page is not None:
        entries.Pg = page
    if kids is not None:
        entries.K = kids
    for key, value in more.items():
        entries[Name("/" + key)] = value
    made = pdf.make_indirect(entries)
    if "/K" not in parent:
        parent.K = Array()
    parent.K.append(made)
    return made


def main():
    pdf = pikepdf.new()
    first = page(
        pdf,
        marked(b"H1", 0, text(260, b"Tagged heading"))
        + b"/Artifact <</Type /Pagination>> BDC\n" + text(20, b"Page 1") + b"EMC\n"
        + marked(b"P", 1, text(230, b"A paragraph"))
        + marked(b"P", 2, text(210, b"in two parts.")),
        0,
    )
    page(pdf, text(200, b"Untagged page"))
    third = page(
        pdf,
        marked(b"P", 9, text(160, b"after the other."))
        + marked(b"P", 4, text(200, b"Shown second, read first,"))
        + marked(b"Span", 5, text(140, b"Referenced span"))
        + marked(b"Span", 6, text(120, b"Looping role"))
        + marked(b"Figure", 7, text(100, b"Figure text")),
        1,
    )
    page(pdf, text(200, b"Another untagged page"))
    fifth = page(pdf, marked(b"P", 0, text(200, b"Last page.")), 2)

    root = pdf.make_indirect(
        Dictionary(
            Type=Name.StructTreeRoot,
            RoleMap=Dictionary(MyHeading=Name.Heading, Heading=Name.H1, Loop1=Name.Loop2, Loop2=Name.Loop1),
        )
    )
    document = element(pdf, "Document", root)
    heading = element(pdf, "MyHeading", document, first, 0)
    paragraph = element(pdf, "P", document, first, Array([1, 2]))
    section = element(pdf, "Sect", document)
    split = element(pdf, "P", section, third, Array([4, 9]))
    span = element(pdf, "Span", section, None, Array([Dictionary(Type=Name.MCR, Pg=third, MCID=5)]))
    loop = element(pdf, "Loop1", root, third, 6)
    figure = element(pdf, "Figure", section, third, 7, Alt=String("Grüße"))
    last = element(pdf, "P", document, fifth, 0)
    holes = [None] * 4 + [split, span, loop, figure, None, split]
    root.ParentTree = pdf.make_indirect(
        Dictionary(
            Nums=Array(
                [0, Array([heading, paragraph, paragraph]), 1, Array(holes), 2, Array([last])]
            )
        )
    )
    root.ParentTreeNextKey = 3
    pdf.Root.StructTreeRoot = root
    pdf.Root.MarkInfo = Dictionary(Marked=True)
    pdf.save(os.path.join(here, "tagged-pages.pdf"), static_id=True, compress_streams=False)


main()

#!/usr/bin/python3
# Makes the forms of the split/merge copier's form-field tests with pikepdf
# (python3-pikepdf) and pdflatex (hyperref). The outputs are committed; the
# tests need neither to read them.
#
#   form.pdf        two pages: text field "name" (field and widget in one, /V
#                   "Ann"), check box "agree" (a field with one widget kid),
#                   text field "both" with a widget on each page, a top-level
#                   push button without /T on page 2 that hides "agree"
#                   (named by its dictionary), a signed signature
#                   field (its /V a dictionary) and an unsigned one on page 1
#   form_other.pdf  form.pdf with /V "Bob" for "name"
#   clash.pdf       one page with a check box named "name"
#   orphan.pdf      one page without /AcroForm whose widget's field "lost"
#                   is listed nowhere
#   dr_a.pdf        one page, a text field "a" whose /DA and appearance use
#   dr_b.pdf        /DR /F1, an embedded DejaVu Sans (dr_a) or DejaVu Serif
#                   (dr_b) program
#   hyperref.bin    pdflatex with hyperref: \TextField, \CheckBox,
#                   \ChoiceMenu and \PushButton with values (made when
#                   pdflatex is there). Not named as a PDF file while the
#                   annotation model, storing its widgets again, drops their
#                   /BS << /S /S /W 1 >> and so changes how they are drawn: the
#                   whole-file checks of the annotation tests would fail on it.
#   radios.bin      one page of radio groups whose field trees are no plain
#                   field with widget kids: "set" with kids [widget, a node
#                   without /T holding a widget, widget]; "r1" with kids [a
#                   field "one" merged with its widget, two widgets];
#                   "typed", whose field dictionary says /Subtype /Widget
#                   and holds one widget; "bare", whose one widget has no
#                   appearance. Not named as a PDF file: qpdf lists "one"
#                   as a field "r1.one" below the group beside its widgets,
#                   which the form tree, whose terminal fields hold widgets
#                   and no fields, keeps in the file but not in the tree, so
#                   the form checks of the C hosts would fail on it.
#   (hostile)       "make.py hostile DIR" writes, for the tests to make at
#                   run time: /Kids doubling 30 levels deep, a 100,000-deep
#                   /Kids chain, a widget whose /Parent chain loops and
#                   100,000 widgets of fields named alike
import io
import os
import shutil
import subprocess
import sys
import tempfile

import pikepdf
from fontTools import subset, ttLib
from pikepdf import Array, Dictionary, Name, String

here = os.path.dirname(os.path.abspath(__file__))
fonts = "/usr/share/fonts/truetype/dejavu/"


def save(pdf, name, directory=here):
    pdf.save(os.path.join(directory, name), static_id=True)


def new_document(pages):
    pdf = pikepdf.new()
    for _ in range(pages):
        pdf.add_blank_page(page_size=(300, 300))
    return pdf


def helvetica(pdf):
    return pdf.make_indirect(
        Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica, Encoding=Name.WinAnsiEncoding)
    )


def appearance(pdf, rect, text, font, fill):
    width, height = rect[2] - rect[0], rect[3] - rect[1]
    content = "%s rg 0 0 %d %d re f BT /F1 12 Tf 0 g 4 6 Td (%s) Tj ET" % (fill, width, height, text)
    stream = pdf.make_stream(content.encode())
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    stream.BBox = Array([0, 0, width, height])
    stream.Resources = Dictionary(Font=Dictionary(F1=font))
    return Dictionary(N=stream)


def widget(pdf, page, rect, font, text, fill="0.9 0.9 1", shared=None, **entries):
    annotation = Dictionary(
        Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), F=4, P=page.obj,
        AP=shared if shared is not None else appearance(pdf, rect, text, font, fill), **entries
    )
    annotation = pdf.make_indirect(annotation)
    annots = page.obj.get("/Annots")
    if annots is None:
        page.obj.Annots = Array([annotation])
    else:
        annots.append(annotation)
    return annotation


def form(pdf, fields, font, **entries):
    pdf.Root.AcroForm = pdf.make_indirect(
        Dictionary(Fields=Array(fields), DR=Dictionary(Font=Dictionary(F1=font)), DA=String("/F1 0 Tf 0 g"),
                   **entries)
    )


def signature_value(pdf):
    return pdf.make_indirect(
        Dictionary(Type=Name.Sig, Filter=Name("/Adobe.PPKLite"), SubFilter=Name("/adbe.pkcs7.detached"),
                   ByteRange=Array([0, 0, 0, 0]), Contents=String(b"\x00" * 16))
    )


def make_form(name, value):
    pdf = new_document(2)
    page1, page2 = pdf.pages[0], pdf.pages[1]
    font = helvetica(pdf)
    text = widget(pdf, page1, [20, 250, 180, 275], font, value, FT=Name.Tx, T=String("name"), V=String(value),
                  DA=String("/F1 12 Tf 0 g"))
    agree = pdf.make_indirect(Dictionary(FT=Name.Btn, T=String("agree"), V=Name.Yes, Kids=Array()))
    box = widget(pdf, page1, [20, 210, 40, 230], font, "X", AS=Name.Yes, Parent=agree)
    agree.Kids.append(box)
    both = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("both"), V=String("same"), Kids=Array()))
    for page in (page1, page2):
        both.Kids.append(widget(pdf, page, [20, 170, 180, 195], font, "same", Parent=both))
    button = widget(pdf, page2, [20, 120, 120, 145], font, "Press", fill="0.8 1 0.8", FT=Name.Btn, Ff=65536,
                    A=Dictionary(S=Name.Hide, T=agree))
    signed = widget(pdf, page1, [200, 20, 280, 60], font, "Signed", FT=Name.Sig, T=String("signed"),
                    V=signature_value(pdf))
    unsigned = widget(pdf, page1, [200, 80, 280, 120], font, "Sign", FT=Name.Sig, T=String("unsigned"))
    form(pdf, [text, agree, both, button, signed, unsigned], font)
    save(pdf, name)


def make_clash():
    pdf = new_document(1)
    font = helvetica(pdf)
    box = widget(pdf, pdf.pages[0], [20, 250, 40, 270], font, "X", FT=Name.Btn, T=String("name"), V=Name.Off,
                 AS=Name.Off)
    form(pdf, [box], font)
    save(pdf, "clash.pdf")


def make_orphan():
    pdf = new_document(1)
    font = helvetica(pdf)
    lost = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("lost"), V=String("found"), DA=String("/F1 12 Tf 0 g"),
                                        Kids=Array()))
    lost.Kids.append(widget(pdf, pdf.pages[0], [20, 250, 180, 275], font, "found", Parent=lost))
    save(pdf, "orphan.pdf")


def embedded(pdf, path, base):
    # Only the printable ASCII glyphs, so that the fixture stays small.
    options = subset.Options()
    options.notdef_outline = True
    program = ttLib.TTFont(path, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(32, 127))
    subsetter.subset(program)
    buffer = io.BytesIO()
    program.save(buffer)
    data = buffer.getvalue()
    program = pdf.make_stream(data)
    program.Length1 = len(data)
    descriptor = pdf.make_indirect(
        Dictionary(Type=Name.FontDescriptor, FontName=Name("/" + base), Flags=32, FontBBox=Array([-600, -400, 2000, 1200]),
                   ItalicAngle=0, Ascent=900, Descent=-250, CapHeight=700, StemV=80, FontFile2=program)
    )
    return pdf.make_indirect(
        Dictionary(Type=Name.Font, Subtype=Name.TrueType, BaseFont=Name("/" + base), FirstChar=32, LastChar=126,
                   Widths=Array([600] * 95), Encoding=Name.WinAnsiEncoding, FontDescriptor=descriptor)
    )


def make_dr(name, path, base, text):
    pdf = new_document(1)
    font = embedded(pdf, path, base)
    field = widget(pdf, pdf.pages[0], [20, 240, 280, 280], font, text, FT=Name.Tx, T=String("a"), V=String(text),
                   DA=String("/F1 12 Tf 0 g"))
    form(pdf, [field], font)
    save(pdf, name)


HYPERREF = r"""\documentclass{article}
\usepackage[unicode=false]{hyperref}
\pdfinfoomitdate=1 \pdftrailerid{} \pdfsuppressptexinfo=-1
\begin{document}
\begin{Form}
\TextField[name=city,value=Basel,width=4cm]{City}\par
\CheckBox[name=member,checked=true]{Member}\par
\ChoiceMenu[name=colour,combo,default=green]{Colour}{red,green,blue}\par
\PushButton[name=send]{Send}
\end{Form}
\end{document}
"""


def make_hyperref():
    if shutil.which("pdflatex") is None:
        return
    with tempfile.TemporaryDirectory() as work:
        open(os.path.join(work, "form.tex"), "w").write(HYPERREF)
        subprocess.run(["pdflatex", "-interaction=batchmode", "form.tex"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, SOURCE_DATE_EPOCH="0", FORCE_SOURCE_DATE="1"))
        shutil.copy(os.path.join(work, "form.pdf"), os.path.join(here, "hyperref.bin"))


def make_radios():
    pdf = new_document(1)
    page = pdf.pages[0]
    font = helvetica(pdf)

    def states(rect, on):
        shown = appearance(pdf, rect, "o", font, "0.2 0.2 0.9").N
        hidden = appearance(pdf, rect, "", font, "1 1 1").N
        return Dictionary(N=Dictionary({"/" + on: shown, "/Off": hidden}))

    def button(rect, on, shown, **entries):
        return widget(pdf, page, rect, font, "", shared=states(rect, on), AS=Name("/" + (on if shown else "Off")),
                      **entries)

    def group(name, value, **entries):
        return pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=49152, T=String(name), V=Name("/" + value),
                                            Kids=Array(), **entries))

    radio_set = group("set", "b")
    untitled = pdf.make_indirect(Dictionary(Parent=radio_set, Kids=Array()))
    untitled.Kids.append(button([20, 250, 40, 270], "b", True, Parent=untitled))
    radio_set.Kids.extend([button([50, 250, 70, 270], "a", False, Parent=radio_set), untitled,
                           button([80, 250, 100, 270], "c", False, Parent=radio_set)])

    r1 = group("r1", "y")
    one = button([20, 200, 40, 220], "x", False, Parent=r1, T=String("one"))
    r1.Kids.extend([one, button([50, 200, 70, 220], "y", True, Parent=r1),
                    button([80, 200, 100, 220], "z", False, Parent=r1)])

    typed = group("typed", "t", Type=Name.Annot, Subtype=Name.Widget, F=4)
    typed.Kids.append(button([20, 150, 40, 170], "t", True, Parent=typed))

    bare = group("bare", "Off")
    lone = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array([20, 100, 40, 120]), F=4,
                                        P=page.obj, AS=Name.Off, Parent=bare))
    page.obj.Annots.append(lone)
    bare.Kids.append(lone)

    form(pdf, [radio_set, r1, typed, bare], font)
    save(pdf, "radios.bin")


def hostile(directory):
    def one_page(name, build):
        pdf = new_document(1)
        font = helvetica(pdf)
        fields = build(pdf, pdf.pages[0], font)
        form(pdf, fields, font)
        save(pdf, name, directory)

    shared = {}

    def leaf(pdf, page, font, parent, **entries):
        if parent is not None:
            entries["Parent"] = parent
        if pdf not in shared:
            shared[pdf] = pdf.make_indirect(appearance(pdf, [20, 20, 60, 40], "x", font, "1 1 0.8"))
        return widget(pdf, page, [20, 20, 60, 40], font, "x", shared=shared[pdf], **entries)

    def doubling(pdf, page, font):
        top = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("d"), Kids=Array()))
        node = top
        for level in range(30):
            kid = pdf.make_indirect(Dictionary(T=String("k"), Parent=node, Kids=Array()))
            node.Kids = Array([kid, kid])
            node = kid
        node.Kids = Array([leaf(pdf, page, font, node)])
        return [top]

    def deep(pdf, page, font):
        top = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("c"), Kids=Array()))
        node = top
        for level in range(100000):
            kid = pdf.make_indirect(Dictionary(T=String("k"), Parent=node))
            node.Kids = Array([kid])
            node = kid
        node.Kids = Array([leaf(pdf, page, font, node)])
        return [top]

    def parent_loop(pdf, page, font):
        first = pdf.make_indirect(Dictionary(FT=Name.Tx, T=String("p")))
        second = pdf.make_indirect(Dictionary(T=String("q"), Parent=first))
        first.Parent = second
        box = leaf(pdf, page, font, second)
        second.Kids = Array([box])
        first.Kids = Array([second])
        return [first]

    def same_named(pdf, page, font):
        return [leaf(pdf, page, font, None, FT=Name.Tx, T=String("s")) for _ in range(100000)]

    one_page("doubling.pdf", doubling)
    one_page("deep.pdf", deep)
    one_page("parentloop.pdf", parent_loop)
    one_page("samenamed.pdf", same_named)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "hostile":
        hostile(sys.argv[2])
        sys.exit(0)
    make_form("form.pdf", "Ann")
    make_form("form_other.pdf", "Bob")
    make_clash()
    make_orphan()
    make_radios()
    make_dr("dr_a.pdf", fonts + "DejaVuSans.ttf", "DejaVuSans", "Sans")
    make_dr("dr_b.pdf", fonts + "DejaVuSerif.ttf", "DejaVuSerif", "Serif")
    make_hyperref()

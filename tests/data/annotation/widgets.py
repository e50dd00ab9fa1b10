#!/usr/bin/env python3
"""pikepdf's view of the widgets of PDF files, for the widget tests.

  widgets.py make FOLDER     writes the form fixture (forms.pdf) into FOLDER
  widgets.py list FILE       one line per widget, as the tests print it, with
                             the appearance state the widget model predicts
  widgets.py states FILE     one line per widget: its appearance state as
                             the file holds it

A field attribute is looked up on the widget's dictionary and up its /Parent
chain (a node met before, or 1024 nodes, end the walk), then in the
catalog's /AcroForm. The appearance state of a check box or radio button
follows the field's value as the model repairs it on loading: a radio button
without /AS takes /V (inherited from its /Parent) when /AP /N has that state,
else Off; a check box without /AS takes a name /V, one whose /AS names no
appearance state takes /V only when /V names one.
"""
import os
import sys
from decimal import Decimal

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream, String

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from annots import annotations, entry, form, states_of  # noqa: E402

MAX_DEPTH = 1024
KEYS = ["FT", "Ff", "DA", "Q", "MaxLen", "V", "DV", "TU", "Opt"]
TYPES = {"/Btn": 0, "/Tx": 1, "/Ch": 2, "/Sig": 3}
MODES = "NIOPT"
RADIO, PUSHBUTTON = 0x8000, 0x10000


def ident(node):
    return ("o",) + node.objgen if node.is_indirect else ("d", id(node))


def inherited(node, key, fallback):
    seen = set()
    while isinstance(node, Dictionary):
        value = entry(node, "/" + key)
        if value is not None:
            return value
        seen.add(ident(node))
        node = entry(node, "/Parent")
        if node is None or not isinstance(node, pikepdf.Object):
            break
        if isinstance(node, Dictionary) and (ident(node) in seen or len(seen) >= MAX_DEPTH):
            break
    return entry(fallback, "/" + key) if isinstance(fallback, Dictionary) else None


def field_attr(annot, key):
    value = entry(annot, "/" + key)
    if value is not None:
        return value
    parent = entry(annot, "/Parent")
    if isinstance(parent, Dictionary) and entry(parent, "/Kids") is not None:
        return entry(parent, "/" + key)
    return None


def text(value):
    if value is None:
        return "-"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return "%d" % value
    if isinstance(value, (float, Decimal)):
        return "%.6g" % value
    if isinstance(value, Name):
        return str(value)
    if isinstance(value, String):
        return bytes(value).hex()
    if isinstance(value, Array):
        return "[%d]" % len(value)
    if isinstance(value, Stream):
        return "stream"
    if isinstance(value, Dictionary):
        return "<<>>"
    return "?"


def integer(value):
    return int(value) if isinstance(value, int) and not isinstance(value, bool) else 0


def colour(value):
    if isinstance(value, Array) and len(value) in (1, 3, 4) and \
            all(isinstance(v, (int, float, Decimal)) and not isinstance(v, bool) for v in value):
        return ",".join("%.6g" % float(v) for v in value)
    return "-"


def mk_of(annot):
    mk = entry(annot, "/MK")
    if not isinstance(mk, Dictionary) or isinstance(mk, Stream):
        return "-"
    rotation = integer(entry(mk, "/R")) % 360
    rotation = rotation if rotation % 90 == 0 else 0
    caption = entry(mk, "/CA")
    caption = bytes(caption).hex() if isinstance(caption, String) else ""
    return "%d/%s/%s/%s" % (rotation, colour(entry(mk, "/BG")), colour(entry(mk, "/BC")), caption)


def action_type(value):
    kind = entry(value, "/S") if isinstance(value, Dictionary) else None
    return str(kind)[1:] if isinstance(kind, Name) else "-"


def highlight(annot):
    mode = entry(annot, "/H")
    return str(mode)[1:] if isinstance(mode, Name) and str(mode)[1:] in MODES else "I"


def triggers(annot):
    aa = entry(annot, "/AA")
    if not isinstance(aa, Dictionary):
        return "-"
    return ",".join(sorted(key[1:] + ":" + action_type(aa[key]) for key in aa.keys())) or "-"


def state_names(annot):
    names = states_of(entry(annot, "/AP"))
    return set() if names == "-" or names.startswith("direct:") else set(names.split(","))


def predicted_state(annot, form_dict):
    state = entry(annot, "/AS")
    state = str(state)[1:] if isinstance(state, Name) else None
    if text(inherited(annot, "FT", form_dict)) != "/Btn":
        return state
    flags = integer(inherited(annot, "Ff", form_dict))
    if flags & RADIO:
        if state is not None:
            return state
        ap = entry(annot, "/AP")
        normal = entry(ap, "/N") if isinstance(ap, Dictionary) else None
        if not isinstance(normal, Dictionary) or isinstance(normal, Stream):
            return None
        value = inherited(entry(annot, "/Parent"), "V", None)
        candidate = str(value)[1:] if isinstance(value, Name) else "Off"
        return candidate if "/" + candidate in normal else "Off"
    if flags & PUSHBUTTON:
        return state
    names = state_names(annot)
    if state is not None and state in names:
        return state
    value = inherited(annot, "V", None)
    if not isinstance(value, Name):
        return state
    if state is None or str(value)[1:] in names:
        return str(value)[1:]
    return state


def widgets(pdf):
    for page, index, annot in annotations(pdf):
        if entry(annot, "/Subtype") == Name.Widget:
            yield page, index, annot


def line(annot, form_dict):
    kind = inherited(annot, "FT", form_dict)
    kind = TYPES.get(str(kind), 4) if isinstance(kind, Name) else 4
    parts = ["type=%d" % kind, "flags=%d" % integer(inherited(annot, "Ff", form_dict)),
             "H=" + highlight(annot), "A=" + action_type(entry(annot, "/A")), "AA=" + triggers(annot),
             "MK=" + mk_of(annot), "AS=" + (predicted_state(annot, form_dict) or "-")]
    parts += ["inh:%s=%s" % (key, text(inherited(annot, key, form_dict))) for key in KEYS]
    parts += ["fld:%s=%s" % (key, text(field_attr(annot, key))) for key in KEYS]
    return " ".join(parts)


def list_file(path):
    with pikepdf.open(path) as pdf:
        form_dict = entry(pdf.Root, "/AcroForm")
        for page, index, annot in widgets(pdf):
            print("p%d i%d %s" % (page, index, line(annot, form_dict)))


def states(path):
    with pikepdf.open(path) as pdf:
        for page, index, annot in widgets(pdf):
            state = entry(annot, "/AS")
            print("p%d i%d AS=%s" % (page, index, str(state)[1:] if isinstance(state, Name) else "-"))


def widget(pdf, parent=None, **entries):
    annot = Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=[10, 10, 30, 30], F=4, **entries)
    if parent is not None:
        annot.Parent = parent
        parent.Kids.append(annot)
    return pdf.make_indirect(annot)


def field(pdf, parent=None, **entries):
    node = pdf.make_indirect(Dictionary(Kids=Array(), **entries))
    if parent is not None:
        node.Parent = parent
        parent.Kids.append(node)
    return node


def make(folder):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(300, 300))
    on, off = form(pdf, "0 0 0"), form(pdf, "1 1 1")
    js = Dictionary(S=Name.JavaScript, JS=String("1;"))
    uri = Dictionary(S=Name.URI, URI=String("http://a.example/"))
    boxes = lambda *names: Dictionary(N=Dictionary({"/" + n: (on if n != "Off" else off) for n in names}))
    # Text fields three levels deep, with values on several levels.
    root = field(pdf, FT=Name.Tx, Ff=4096, T=String("root"), DA=String("/Helv 10 Tf 0 g"), DV=String("d"))
    middle = field(pdf, root, T=String("middle"), Q=2, MaxLen=10, V=String("m"), TU=String("tip"))
    terminal = field(pdf, middle, T=String("terminal"), Ff=4097)
    annots = [
        widget(pdf, terminal, H=Name.N, MK=Dictionary(R=450, BG=[1], BC=[0, 0, 1], CA=String("cap"))),
        widget(pdf, terminal, H=Name.O, Q=0, AA=Dictionary(Fo=js, Bl=js), MK=Dictionary(R=45, BG=[1, 2])),
        # A merged field and widget below the middle field.
        widget(pdf, middle, T=String("merged"), V=String("own"), Ff=8192, MaxLen=5, H=Name.P, A=uri,
               AA=Dictionary(K=js, F=js, X=uri), DA=String("/Cour 0 Tf"), MK=Dictionary(BC=[0.5, 0.5, 0.5, 0.5])),
    ]
    # Check boxes: merged with a stale /AS that /V repairs; separate with a
    # stale /AS that /V cannot repair; one without /AS.
    annots.append(widget(pdf, FT=Name.Btn, T=String("stale"), V=Name.Yes, AS=Name.On, H=Name.T,
                         AP=boxes("Yes", "Off")))
    box = field(pdf, FT=Name.Btn, T=String("kept"), V=Name.On)
    annots.append(widget(pdf, box, AS=Name.On, AP=boxes("Yes", "Off")))
    box = field(pdf, FT=Name.Btn, T=String("none"), V=Name.Yes)
    annots.append(widget(pdf, box, AP=boxes("Yes", "Off"), H=Name.X))
    # A radio group with /V /B, and one without /V.
    group = field(pdf, FT=Name.Btn, T=String("radio"), Ff=0x8000 | 0x4000, V=Name.B)
    annots.append(widget(pdf, group, AP=boxes("A", "Off")))
    annots.append(widget(pdf, group, AP=boxes("B", "Off")))
    annots.append(widget(pdf, group, AS=Name.Off, AP=boxes("C", "Off")))
    annots.append(widget(pdf, group, AP=Dictionary(N=on)))
    group = field(pdf, FT=Name.Btn, T=String("unset"), Ff=0x8000)
    annots.append(widget(pdf, group, AP=boxes("C", "Off")))
    # A push button with a value, a combo box, a signature and a widget of
    # no field type.
    annots.append(widget(pdf, FT=Name.Btn, Ff=0x10000, T=String("push"), V=Name.Yes, AP=boxes("Yes")))
    annots.append(widget(pdf, FT=Name.Ch, Ff=0x20000, T=String("combo"), Opt=[String("a"), String("b")],
                         V=String("a"), H=Name.I))
    annots.append(widget(pdf, FT=Name.Sig, T=String("sig")))
    annots.append(widget(pdf, T=String("untyped")))
    pdf.pages[0].obj.Annots = Array(annots)
    tops = {}
    for annot in annots:
        node = annot
        while "/Parent" in node:
            node = node.Parent
        tops[node.objgen] = node
    pdf.Root.AcroForm = Dictionary(Fields=Array(list(tops.values())), DA=String("/Helv 0 Tf 0 g"), Q=1)
    pdf.save(os.path.join(folder, "forms.pdf"), static_id=True)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "list":
        list_file(sys.argv[2])
    elif command == "states":
        states(sys.argv[2])

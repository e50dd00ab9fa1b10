"""Peers of c_api_fields: pikepdf makes a form of every field kind and reads
fields as the host lists them; qpdf and pikepdf read the form the host built;
pdftoppm and mutool draw render it.

    check_fields.py make OUT               OUT/kinds.pdf
    check_fields.py read FILE LISTING      LISTING (c_api_fields read FILE)
                                           equals pikepdf's reading of FILE
    check_fields.py built FILE             qpdf --json and pikepdf read the
                                           values, flags and states set
    check_fields.py render FILE OUT        both renderers show ink in every
                                           valued widget and agree
"""

import json
import re
import subprocess
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, String

RADIO, PUSH, COMB, COMBO = 0x8000, 0x10000, 0x1000000, 0x20000
FLAG_BITS = {"multiline": 0x1000, "password": 0x2000, "nospell": 0x400000, "noscroll": 0x800000}
MAX_DEPTH = 64


def fail(message):
    sys.exit(message)


def hex_text(text):
    """The host's form of a text: UTF-16 units in hex, "~" when empty, "-"
    when absent."""
    if text is None:
        return "-"
    data = text.encode("utf-16-be")
    return data.hex() if data else "~"


def text_of(value):
    if value is None:
        return None
    if isinstance(value, pikepdf.Stream):
        return str(String(value.read_bytes()))
    if isinstance(value, Name):
        return str(value)[1:]
    return str(value)


def inherited(node, key):
    for _ in range(MAX_DEPTH):
        if key in node:
            return node[key]
        if "/Parent" not in node:
            return None
        node = node.Parent
    return None


def widgets_of(field):
    kids = field.get("/Kids")
    if kids is None:
        return [field]
    return [kid for kid in kids if "/T" not in kid]


def on_state(widget):
    """The name of the widget's on state: a key of its normal appearances,
    else (a single appearance) the state it shows."""
    normal = widget.get("/AP", Dictionary()).get("/N")
    if not isinstance(normal, Dictionary):
        shown = str(widget.get("/AS", "/Off"))
        return shown[1:] if shown != "/Off" else None
    names = [str(key)[1:] for key in normal.keys() if key != "/Off"]
    return names[0] if names else None


def own_font_size(field):
    match = re.search(rb"([-+0-9.]+)\s+Tf", bytes(field.get("/DA", b"")))
    return float(match.group(1)) if match else 0.0


def describe_text(field, flags, kind):
    maxlen = inherited(field, "/MaxLen")
    parts = [
        "value=" + hex_text(text_of(inherited(field, "/V")) or ""),
        "maxlen=%d" % (int(maxlen) if maxlen is not None else -1),
        "q=%d" % int(inherited(field, "/Q") or 0),
        "size=%g" % own_font_size(field),
    ]
    if kind == "text":
        parts += ["%s=%d" % (key, 1 if flags & bit else 0) for key, bit in FLAG_BITS.items()]
    return parts


def describe_check(field):
    widgets = widgets_of(field)
    state = next((on_state(w) for w in widgets if on_state(w)), None)
    value = inherited(field, "/V")
    if value is not None:
        checked = str(value) not in ("/Off", "Off")
    else:
        checked = any(str(w.get("/AS", "/Off")) != "/Off" for w in widgets)
    options = inherited(field, "/Opt")
    export = text_of(options[0]) if options is not None and len(options) > 0 else state
    return ["checked=%d" % checked, "export=" + hex_text(export)]


def describe_radio(field):
    options = inherited(field, "/Opt")
    buttons, names = [], []
    for position, widget in enumerate(widgets_of(field)):
        state = on_state(widget)
        if state is None:
            continue
        export = text_of(options[position]) if options is not None and position < len(options) else None
        names.append(state)
        buttons.append(export if export else state)
    value = inherited(field, "/V")
    chosen = str(value)[1:] if isinstance(value, Name) and str(value) != "/Off" else None
    if chosen is None:
        chosen = next((str(w.AS)[1:] for w in widgets_of(field) if str(w.get("/AS", "/Off")) != "/Off"), None)
    at = names.index(chosen) if chosen in names else -1
    return [
        "buttons=" + (",".join(hex_text(b) for b in buttons) or "-"),
        "chosen=" + (hex_text(buttons[at]) if at >= 0 else "-"),
        "at=%d" % at,
    ]


def items_of(field):
    items = []
    for option in field.get("/Opt", Array()):
        if isinstance(option, Array) and len(option) == 2:
            export, display = text_of(option[0]), text_of(option[1])
            items.append((display, export if export else None))
        else:
            items.append((text_of(option), None))
    return items


def item_list(items):
    return ",".join("%s:%s" % (hex_text(d), hex_text(e)) for d, e in items) or "-"


def values_of(value):
    if value is None:
        return []
    if isinstance(value, Array):
        return [text_of(v) for v in value]
    return [text_of(value)]


def describe_choice(field, flags, kind):
    items = items_of(field)
    value_of = [e if e is not None else d for d, e in items]
    parts = ["items=" + item_list(items)]
    values = values_of(inherited(field, "/V"))
    if kind == "list":
        positions = [int(i) for i in field.get("/I", Array()) if 0 <= int(i) < len(items)]
        if not positions or any(value_of[p] not in values for p in positions):
            positions = [value_of.index(v) for v in values if v in value_of]
        parts += ["chosen=" + item_list([items[p] for p in positions]), "multi=%d" % (1 if flags & 0x200000 else 0)]
    else:
        first = values[0] if values else None
        if first in value_of:
            parts += ["chosen=" + hex_text(items[value_of.index(first)][0]), "edit=-"]
        else:
            parts += ["chosen=-", "edit=" + hex_text(first or "")]
        parts.append("canedit=%d" % (1 if flags & 0x40000 else 0))
    parts.append("size=%g" % own_font_size(field))
    return parts


def kind_of(field, flags):
    field_type = str(inherited(field, "/FT"))
    if field_type == "/Tx":
        return "comb" if flags & COMB else "text"
    if field_type == "/Ch":
        return "combo" if flags & COMBO else "list"
    if field_type == "/Btn":
        return "push" if flags & PUSH else "radio" if flags & RADIO else "check"
    return None


def describe(field, name):
    flags = int(inherited(field, "/Ff") or 0)
    kind = kind_of(field, flags)
    if kind is None:
        return None
    line = [kind, hex_text(name), "ro=%d" % (flags & 1)]
    if kind in ("text", "comb"):
        line += describe_text(field, flags, kind)
    elif kind == "check":
        line += describe_check(field)
    elif kind == "radio":
        line += describe_radio(field)
    elif kind in ("list", "combo"):
        line += describe_choice(field, flags, kind)
    return " ".join(line)


def walk(nodes, prefix, lines, depth=0):
    for node in nodes:
        if depth > MAX_DEPTH or "/T" not in node:
            continue
        name = prefix + ("." if prefix else "") + str(node.T)
        kids = [kid for kid in node.get("/Kids", Array()) if "/T" in kid]
        if kids:
            walk(kids, name, lines, depth + 1)
            continue
        line = describe(node, name)
        if line is not None:
            lines.append(line)


def read(path, listing):
    with pikepdf.open(path) as pdf:
        lines = []
        if "/AcroForm" in pdf.Root:
            walk(pdf.Root.AcroForm.get("/Fields", Array()), "", lines)
    with open(listing, encoding="ascii") as stream:
        listed = [line.rstrip("\n") for line in stream]
    if listed != lines:
        for ours, theirs in zip(listed + ["(none)"] * len(lines), lines + ["(none)"] * len(listed)):
            if ours != theirs:
                fail("%s: the host reads\n  %s\npikepdf\n  %s" % (path, ours, theirs))
    print("%s: %d fields read alike" % (path, len(lines)))


# ---- The pikepdf-made form ------------------------------------------------------------


def appearance(pdf, states):
    stream = pikepdf.Stream(pdf, b"0 g 0 0 10 10 re f")
    stream.BBox = Array([0, 0, 10, 10])
    stream.Type = Name.XObject
    stream.Subtype = Name.Form
    return Dictionary({"/N": Dictionary({"/" + s: stream for s in states})})


def widget(pdf, page, rect, parent=None, state=None, on=None, **entries):
    annotation = Dictionary(Type=Name.Annot, Subtype=Name.Widget, Rect=Array(rect), P=page.obj, F=4, **entries)
    if on is not None:
        annotation.AP = appearance(pdf, [on, "Off"])
        annotation.AS = Name("/" + (state or "Off"))
    if parent is not None:
        annotation.Parent = parent
    annotation = pdf.make_indirect(annotation)
    if "/Annots" not in page.obj:
        page.obj.Annots = Array()
    page.obj.Annots.append(annotation)
    return annotation


def make_field(pdf, page, parent, name, rect, **entries):
    """A terminal field merged with its widget, below parent."""
    field = widget(pdf, page, rect, parent=parent, T=String(name), **entries)
    parent.Kids.append(field)
    return field


def group_of(pdf, parent, name, **entries):
    node = pdf.make_indirect(Dictionary(T=String(name), Kids=Array(), **entries))
    if parent is not None:
        node.Parent = parent
        parent.Kids.append(node)
    return node


def make_buttons(pdf, page, buttons):
    make_field(pdf, page, buttons, "plain", [50, 500, 70, 520], FT=Name.Btn, V=Name.On, on="On", state="On")
    make_field(pdf, page, buttons, "opt", [80, 500, 100, 520], FT=Name.Btn, V=Name.Off, Opt=Array([String("Ja")]),
               on="0")
    make_field(pdf, page, buttons, "push", [110, 500, 170, 520], FT=Name.Btn, Ff=PUSH)


def make_radios(pdf, page, radios):
    locked = group_of(pdf, radios, "locked", FT=Name.Btn, Ff=RADIO | 0x4000, V=Name.Beta)
    opt = group_of(pdf, radios, "opt", FT=Name.Btn, Ff=RADIO, V=Name("/1"),
                   Opt=Array([String("Klein"), String("Groß")]))
    bare = group_of(pdf, radios, "bare", FT=Name.Btn, Ff=RADIO | 0x2000000)
    for position, state in enumerate(["Alpha", "Beta"]):
        rect = [50 + 30 * position, 460, 70 + 30 * position, 480]
        locked.Kids.append(widget(pdf, page, rect, parent=locked, on=state, state=state if position else None))
        opt.Kids.append(widget(pdf, page, [rect[0], 430, rect[2], 450], parent=opt, on=str(position),
                               state=str(position) if position else None))
        # No V: the widgets' states tell the choice.
        bare.Kids.append(widget(pdf, page, [rect[0], 400, rect[2], 420], parent=bare, on=state,
                                state="Alpha" if position == 0 else None))


def make_choices(pdf, page, choices):
    opt = Array([Array([String("r"), String("Rot")]), Array([String("g"), String("Grün")]), String("Blau")])
    make_field(pdf, page, choices, "list", [50, 300, 150, 360], FT=Name.Ch, Opt=opt, V=String("g"))
    make_field(pdf, page, choices, "multi", [160, 300, 260, 360], FT=Name.Ch, Ff=0x200000, Opt=opt,
               V=Array([String("r"), String("Blau")]), I=Array([0, 2]))
    make_field(pdf, page, choices, "byname", [270, 300, 370, 360], FT=Name.Ch, Ff=0x200000, Opt=opt,
               V=Array([String("Blau"), String("g")]))
    make_field(pdf, page, choices, "combo", [50, 260, 150, 280], FT=Name.Ch, Ff=COMBO, Opt=opt, V=String("Blau"))
    make_field(pdf, page, choices, "free", [160, 260, 260, 280], FT=Name.Ch, Ff=COMBO | 0x40000,
               Opt=Array([String("Oslo")]), V=String("Tromsø"), DA=String("/Helv 9 Tf 0 g"))


def make(out):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(595, 842))
    page = pdf.pages[0]
    fields = Array()
    root = Dictionary(Kids=fields)
    font = pdf.make_indirect(Dictionary(Type=Name.Font, Subtype=Name.Type1, BaseFont=Name.Helvetica))
    pdf.Root.AcroForm = Dictionary(Fields=fields, DA=String("/Helv 0 Tf 0 g"),
                                   DR=Dictionary(Font=Dictionary(Helv=font)))
    texts = group_of(pdf, None, "text", Q=2, MaxLen=20)
    fields.append(texts)
    make_field(pdf, page, texts, "plain", [50, 700, 250, 720], FT=Name.Tx, V=String("Hello"),
               DA=String("/Helv 11 Tf 0 g"))
    make_field(pdf, page, texts, "unicode", [50, 670, 250, 690], FT=Name.Tx, V=String("Ünïcödé 東京"), Ff=1)
    stream = pdf.make_stream(b"from a stream")
    make_field(pdf, page, texts, "stream", [50, 640, 250, 660], FT=Name.Tx, V=stream, Q=0)
    make_field(pdf, page, texts, "comb", [50, 610, 250, 630], FT=Name.Tx, Ff=COMB, MaxLen=5, V=String("12345"))
    make_field(pdf, page, texts, "empty", [50, 580, 250, 600], FT=Name.Tx, Ff=0x1000 | 0x2000 | 0x400000)
    for name, maker in (("check", make_buttons), ("radio", make_radios), ("choice", make_choices)):
        node = group_of(pdf, None, name)
        fields.append(node)
        maker(pdf, page, node)
    pdf.save(out + "/kinds.pdf", static_id=True)


# ---- The form the host built ----------------------------------------------------------


def built(path):
    result = subprocess.run(["qpdf", "--json", "--json-key=acroform", path], check=True, capture_output=True)
    by_name = {}
    for field in json.loads(result.stdout)["acroform"]["fields"]:
        by_name.setdefault(field["fullname"], []).append(field)
    expected = {
        "ascii": ("u:Hello, world", 0, 0),
        "umlaut": ("u:Grüße", 0, 1),
        "cjk": ("u:東京タワー", 0, 2),
        "notes": ("u:Line one\rLine two", 0x1000 | 0x400000 | 0x800000, 0),
        "secret": ("u:hunter2", 0x2000, 0),
        "comb": ("u:AB12CD", COMB, 0),
        "agree": ("/Yes", 0, 0),
        "newsletter": ("/Off", 0, 0),
        "size": ("/1", RADIO | 2, 0),
        "city": ("u:Zürich", COMBO | 0x40000, 0),
        "country": ("u:JP", COMBO, 0),
    }
    for name, (value, flags, quadding) in expected.items():
        field = by_name[name][0]
        shown = field["value"]
        if shown.startswith("b:"):
            shown = "u:" + bytes.fromhex(shown[2:]).decode("latin-1")
        if shown != value or field["fieldflags"] != flags or field["quadding"] != quadding:
            fail("qpdf reads %s as %r flags %#x Q %d" % (name, shown, field["fieldflags"], field["quadding"]))
    states = {name: [f["annotation"]["appearancestate"] for f in by_name[name]] for name in ("agree", "size")}
    if states != {"agree": ["/Yes"], "size": ["/Off", "/1", "/Off"]}:
        fail("qpdf reads the widget states %s" % states)
    # qpdf lists items given as plain texts only; pikepdf reads the pairs.
    if by_name["city"][0]["choices"] != ["Bern", "Genf"]:
        fail("qpdf reads the combo box's items %s" % by_name["city"][0]["choices"])
    if by_name["colours"][0]["value"] != ["u:G", "u:B"]:
        fail("qpdf reads the list box's value %s" % by_name["colours"][0]["value"])
    with pikepdf.open(path) as pdf:
        fields = {str(f.T): f for f in pdf.Root.AcroForm.Fields}
        checks = [
            (fields["comb"].MaxLen, 6),
            (fields["notes"].MaxLen, 40),
            (fields["umlaut"].Q, 1),
            (fields["cjk"].Q, 2),
            (own_font_size(fields["umlaut"]), 14),
            (own_font_size(fields["colours"]), 11),
            ([[str(a), str(b)] for a, b in fields["colours"].Opt], [["R", "Red"], ["G", "Green"], ["B", "Blue"]]),
            ([str(v) for v in fields["colours"].V], ["G", "B"]),
            ([int(i) for i in fields["colours"].I], [1, 2]),
            ([str(o) for o in fields["size"].Opt], ["S", "M", "L"]),
            (fields["size"].V, Name("/1")),
            ([str(k.AS) for k in fields["size"].Kids], ["/Off", "/1", "/Off"]),
            ([str(o) for o in fields["city"].Opt], ["Bern", "Genf"]),
            (str(fields["country"].V), "JP"),
        ]
        for got, wanted in checks:
            if got != wanted:
                fail("pikepdf reads %r where %r was set" % (got, wanted))
    print("%s: values, flags, states and items as set" % path)


def render(path, out):
    """pdftoppm and mutool draw, both at 300 dpi without smoothing: ink in
    every widget with a value, and at most 0.5 % of pixels more than 16
    levels apart."""
    subprocess.run(["pdftoppm", "-r", "300", "-gray", "-aa", "no", "-aaVector", "no", "-singlefile", path,
                    out + "/poppler"], check=True)
    subprocess.run(["mutool", "draw", "-q", "-r", "300", "-A", "0", "-c", "gray", "-o", out + "/mupdf.pgm", path],
                   check=True)
    poppler, mupdf = read_pgm(out + "/poppler.pgm"), read_pgm(out + "/mupdf.pgm")
    if poppler[:2] != mupdf[:2]:
        fail("renders of %s differ in size: %s and %s" % (path, poppler[:2], mupdf[:2]))
    width, height, a, b = poppler[0], poppler[1], poppler[2], mupdf[2]
    apart = sum(1 for x, y in zip(a, b) if abs(x - y) > 16)
    share = 100.0 * apart / (width * height)
    with pikepdf.open(path) as pdf:
        page_height = float(pdf.pages[0].MediaBox[3])
        for annotation in pdf.pages[0].Annots:
            parent = annotation.get("/Parent", annotation)
            if "/V" not in parent or str(parent.get("/FT", "")) == "/Btn":
                continue
            left, bottom, right, top = [float(v) * 300 / 72 for v in annotation.Rect]
            inked = 0
            for row in range(int((page_height * 300 / 72) - top) + 2, int((page_height * 300 / 72) - bottom) - 2):
                inked += sum(1 for v in a[row * width + int(left) + 2:row * width + int(right) - 2] if v < 128)
            if inked < 20:
                fail("pdftoppm shows no value in the widget of %s" % parent.get("/T"))
    print("%s: %.3f %% of pixels more than 16 levels apart" % (path, share))
    if share > 0.5:
        fail("pdftoppm and mutool draw differ in %.3f %% of pixels" % share)


def read_pgm(path):
    with open(path, "rb") as stream:
        data = stream.read()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P5":
        fail("%s is not a binary PGM" % path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[-width * height:]


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "read":
        read(sys.argv[2], sys.argv[3])
    elif command == "built":
        built(sys.argv[2])
    elif command == "render":
        render(sys.argv[2], sys.argv[3])
    else:
        fail(__doc__)

#!/usr/bin/env python3
"""Free-text annotations with rich text, and the runs their markup gives.

  richtext.py make OUT.pdf   writes one page per fixture, each with a FreeText
                             annotation whose RC and DS use the elements,
                             properties and values the parser accepts, and
                             some it warns about
  richtext.py runs PDF       prints, for every FreeText annotation with an RC,
                             "A page index", then one line per run (its text
                             as JSON, family, size, bold, italic, colour as
                             RRGGBB of the packed word, decoration, script) and
                             one "W message" line per warning, in the order the
                             parser gives them: the DS first, then the markup
                             in document order

The markup is read by lxml (no network, no DTD, entities not expanded), and
the styles are applied by the rules written out below, so that the library's
parser is checked against an independent reading of the same rules.
"""

import json
import sys

import pikepdf
from lxml import etree
from pikepdf import Array, Dictionary, Name

XHTML = ('<?xml version="1.0"?><body xmlns="http://www.w3.org/1999/xhtml" '
         'xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/" xfa:APIVersion="Acrobat:11.0.0" '
         'xfa:spec="2.0.2"%s>%s</body>')

#name, rectangle width and height, RC, DS
FIXTURES = [
    ("plain", 200, 120,
     XHTML % ("", "<p>Plain paragraph text that runs long enough to be broken into several lines.</p>"),
     "font: Helvetica,sans-serif 12.0pt; text-align:left; color:#000000"),
    ("styles", 220, 80,
     XHTML % ("", "<p>Some <b>bold</b>, <i>italic</i> and <b><i>both</i></b>.<br/>After a break.</p>"),
     "font-size:11pt"),
    ("fonts", 240, 110,
     XHTML % ("", '<p style="font-family:Times">Times roman</p><br/>'
                  '<p style="font-family:Courier;font-weight:bold">Courier bold</p><br/>'
                  '<span style="font: italic bold 14pt Times">shorthand font</span><br/>'
                  '<span style="font-family:Symbol">abg</span>'),
     ""),
    ("colours", 200, 40,
     XHTML % ("", '<span style="color:#FF0000">red</span> <span style="color:rgb(0,128,0)">green</span> '
                  '<span style="color:#0000ff">blue</span> <span style="color: rgb( 10, 20 ,30 )">dark</span>'),
     "font-size:14pt"),
    ("decorations", 300, 230,
     XHTML % ("", '<p style="text-decoration:underline">under   lined</p><br/>'
                  '<p style="text-decoration:word">word   underlined</p><br/>'
                  '<p style="text-decoration:double">double   lined</p><br/>'
                  '<p style="text-decoration:line-through">struck   through</p><br/>'
                  '<p style="text-decoration:underline line-through">both   kinds</p><br/>'
                  '<p style="text-decoration:double word">double   words</p>'),
     "font-size:20pt"),
    ("scripts", 200, 40,
     XHTML % ("", 'E = mc<span style="vertical-align:4pt">2</span> and '
                  'H<span style="vertical-align:-2pt">2</span>O'),
     "font-size:16pt"),
    ("right", 200, 80,
     XHTML % ("", "<p>Right aligned text that also needs more than one line here.</p>"),
     "text-align:right"),
    ("centre", 200, 80,
     XHTML % ("", '<p style="text-align:center">Centred text, in lines that are shorter than the box.</p>'),
     ""),
    ("justify", 200, 120,
     XHTML % (' style="text-align:justify"',
              "<p>Justified text fills every line of it to the right edge of its rectangle, "
              "but the line before a break stays as it is.<br/>Then one more line of words to fill.</p>"),
     "font-size:11pt"),
    ("hyphens", 120, 80,
     XHTML % ("", "<p>A well-known, hyphen-separated compound-word list</p>"),
     ""),
    ("warnings", 200, 40,
     XHTML % ("", '<div>unknown</div><span style="font-family: Times New Roman; margin:0; color:#f00; '
                  'vertical-align: super; font-size: 10">mixed</span>'),
     "font-size: 10; text-decoration: none; font-stretch: normal"),
]


def make(path):
    pdf = pikepdf.new()
    for name, width, height, rc, ds in FIXTURES:
        pdf.add_blank_page(page_size=(width + 100, height + 100))
        annot = pdf.make_indirect(Dictionary(
            Type=Name.Annot, Subtype=Name.FreeText, Rect=[50, 50, 50 + width, 50 + height],
            Contents=pikepdf.String(name), DA=pikepdf.String("/Helv 12 Tf 0 g"),
            RC=pikepdf.String(rc), DS=pikepdf.String(ds), F=4))
        pdf.pages[-1].obj.Annots = Array([annot])
    pdf.save(path, static_id=True)

#-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- the rules

WHITE = " \t\n\r"
PROPERTIES = ["color", "font-family", "font-size", "font-stretch", "font-style", "font-weight", "font",
              "line-height", "text-align", "text-decoration", "vertical-align"]
FAMILIES = [("helvetica", 0), ("Helvetica", 0), ("sans", 0), ("arial", 0), ("Arial", 0), ("times", 1),
            ("Times", 1), ("courier", 2), ("Courier", 2), ("symbol", 3), ("Symbol", 3), ("ZapfDingbats", 4)]
WEIGHTS = [("bold", True), ("700", True), ("800", True), ("900", True), ("normal", False), ("100", False),
           ("200", False), ("300", False), ("400", False), ("500", False), ("600", False)]
DECORATIONS = [("underline", 1), ("double word", 7), ("word", 3), ("double", 5), ("line-through", 8)]
ALIGNMENTS = [("left", 0), ("right", 1), ("center", 2), ("justify", 3)]


class Malformed(Exception):
    pass


class Reader:
    """One declaration list, read from position at."""

    def __init__(self, text):
        self.text = text
        self.at = 0

    def peek(self, n=0):
        return self.text[self.at + n] if self.at + n < len(self.text) else ""

    def skip_white(self):
        while self.peek() and self.peek() in WHITE:
            self.at += 1

    def keyword(self, word):
        """Past word after white space, when the text goes on with it."""
        self.skip_white()
        if self.text.startswith(word, self.at) and self.at < len(self.text):
            self.at += len(word)
            return True
        return False

    def first_of(self, table):
        for word, value in table:
            if self.keyword(word):
                return value
        return None

    def rest_of_word(self):
        while self.peek() and self.peek() not in " ;":
            self.at += 1

    def number(self):
        """Digits with an optional fraction; None when there is none."""
        if not (self.peek().isdigit() or self.peek() == "."):
            return None
        start = self.at
        while self.peek().isdigit():
            self.at += 1
        if self.peek() == ".":
            self.at += 1
            while self.peek().isdigit():
                self.at += 1
        digits = self.text[start:self.at]
        whole, _, fraction = digits.partition(".")
        return float(int(whole or "0")) + sum(int(d) * 10.0 ** -(i + 1) for i, d in enumerate(fraction))

    def points(self):
        """(number, whether "pt" followed); the position goes back without the unit."""
        start = self.at
        value = self.number()
        if value is None:
            return None, False
        self.skip_white()
        if self.text.startswith("pt", self.at):
            self.at += 2
            return value, True
        self.at = start
        return value, False


class Walk:
    def __init__(self):
        self.runs = []
        self.warnings = []
        self.alignment = 0

    def warn(self, message, reader):
        end = reader.text.find(";", reader.at)
        end = len(reader.text) if end < 0 else end
        self.warnings.append("%s: '%s'" % (message, reader.text[reader.at:end]))
        reader.at = end

    def style(self, text, style):
        reader = Reader(text)
        while True:
            while reader.peek() and reader.peek() in ";" + WHITE:
                reader.at += 1
            if not reader.peek():
                break
            name = next((p for p in PROPERTIES if text.startswith(p, reader.at)), None)
            if name is None:
                self.warn("Ignoring unknown or malformed style", reader)
                continue
            reader.at += len(name)
            while reader.peek() and reader.peek() in WHITE + ":":
                reader.at += 1
            start = reader.at
            try:
                self.value(name, reader, style)
            except Malformed:
                reader.at = start
                reader.skip_white()
                self.warn("Ignoring unknown or malformed %s style" % name, reader)
        if style["script"]:
            style["size"] *= 2.0 / 3.0

    def value(self, name, reader, style):
        if name == "color":
            style["color"] = 0
            style["color"] = color(reader)
        elif name == "font-family":
            style["family"] = family(reader)
        elif name == "font-size":
            reader.skip_white()
            size, unit = reader.points()
            if size is not None:
                style["size"] = size
            if not unit:
                raise Malformed()
        elif name == "font-stretch":
            if not reader.keyword("normal"):
                raise Malformed()
        elif name == "font-style":
            style["italic"] = italic(reader)
        elif name == "font-weight":
            style["bold"] = weight(reader)
        elif name == "font":
            shorthand(reader, style)
        elif name == "line-height":
            reader.skip_white()
            if not reader.points()[1]:
                raise Malformed()
        elif name == "text-align":
            found = reader.first_of(ALIGNMENTS)
            if found is None:
                raise Malformed()
            self.alignment = found
        elif name == "text-decoration":
            style["decoration"] = decoration(reader)
        elif name == "vertical-align":
            reader.skip_white()
            start = reader.at
            style["script"] = 1 if reader.peek() == "-" else 2
            if reader.peek() == "-":
                reader.at += 1
            while reader.peek() and reader.peek() in "0123456789.":
                reader.at += 1
            reader.skip_white()
            if not reader.text.startswith("pt", reader.at):
                reader.at = start
                raise Malformed()
            reader.at += 2

    def element(self, node, stack):
        name = etree.QName(node).localname
        if name == "br":
            self.run("\n", stack[-1])
        else:
            stack.append(dict(stack[-1]))
            if name in ("body", "p", "span"):
                text = node.get("style")
                if text:
                    self.style(text, stack[-1])
            elif name == "i":
                stack[-1]["italic"] = True
            elif name == "b":
                stack[-1]["bold"] = True
            else:
                self.warnings.append("Ignoring unknown element: '%s'" % name)
        if node.text:
            self.run(node.text, stack[-1])
        for child in node:
            if isinstance(child.tag, str):
                self.element(child, stack)
            if child.tail:
                self.run(child.tail, stack[-1])
        if name != "br" and len(stack) > 1:
            stack.pop()

    def run(self, text, style):
        self.runs.append((text, dict(style)))


def color(reader):
    text, at = reader.text, reader.at
    if text[at:at + 1] == "#":
        digits = text[at + 1:at + 7]
        if len(digits) < 6 or any(d not in "0123456789abcdefABCDEF" for d in digits):
            raise Malformed()
        reader.at = at + 7
        r, g, b = int(digits[0:2], 16), int(digits[2:4], 16), int(digits[4:6], 16)
        return r | g << 8 | b << 16
    if not text.startswith("rgb", at) or at + 3 >= len(text):
        raise Malformed()
    reader.at = at + 4
    parts = []
    for _ in range(3):
        while reader.peek() and reader.peek() in " ,":
            reader.at += 1
        start = reader.at
        while reader.peek().isdigit():
            reader.at += 1
        if reader.at == start or int(text[start:reader.at]) > 255:
            raise Malformed()
        parts.append(int(text[start:reader.at]))
    if not reader.peek():
        raise Malformed()
    reader.at += 1
    return parts[0] | parts[1] << 8 | parts[2] << 16


def family(reader):
    found = reader.first_of(FAMILIES)
    if found is None:
        raise Malformed()
    reader.rest_of_word()
    return found


def italic(reader):
    if reader.keyword("italic"):
        return True
    if reader.keyword("normal"):
        return False
    raise Malformed()


def weight(reader):
    found = reader.first_of(WEIGHTS)
    if found is None:
        raise Malformed()
    return found


def shorthand(reader, style):
    matched = False
    for _ in range(4):
        while reader.peek() == " ":
            reader.at += 1
        if reader.peek() in ("", ";"):
            break
        for part in (family, italic, weight):
            try:
                key = {family: "family", italic: "italic", weight: "bold"}[part]
                style[key] = part(reader)
                matched = True
            except Malformed:
                pass
        size, unit = reader.points()
        if size is not None:
            style["size"] = size
        matched = matched or unit
    if not matched:
        raise Malformed()


def decoration(reader):
    first = reader.first_of(DECORATIONS)
    if first is None:
        raise Malformed()
    if reader.peek() != " ":
        return first
    while reader.peek() == " ":
        reader.at += 1
    second = reader.first_of(DECORATIONS)
    if second is not None:
        return first | second
    if reader.peek() and reader.peek() not in WHITE:
        reader.rest_of_word()
    return first


def text_of(value):
    if isinstance(value, pikepdf.Stream):
        return value.read_bytes().decode("latin-1")
    return str(value)


def runs(path):
    with pikepdf.open(path) as pdf:
        for index, page in enumerate(pdf.pages):
            for annot in page.obj.get("/Annots", []):
                if annot.get("/Subtype") != Name.FreeText or "/RC" not in annot:
                    continue
                walk = Walk()
                style = dict(family=0, size=12.0, bold=False, italic=False, color=0, decoration=0, script=0)
                if "/DS" in annot:
                    walk.style(text_of(annot.DS), style)
                parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False,
                                         huge_tree=False)
                root = etree.fromstring(text_of(annot.RC).encode("utf-8"), parser)
                walk.element(root, [style])
                print("A %d" % index)
                for text, s in walk.runs:
                    print("%s %d %.4g %d %d %06X %d %d" % (json.dumps(text), s["family"], s["size"], s["bold"],
                                                          s["italic"], s["color"], s["decoration"], s["script"]))
                for warning in walk.warnings:
                    print("W Rich text string: " + warning)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "runs":
        runs(sys.argv[2])

#!/usr/bin/python3
"""Prints, for every text-showing operator of every page's content of a PDF
file, where the text position stands after it, as the widths of the font
selected by Tf predict: one line "x y" (the e and f of the text matrix),
after a line "page N" for each page. Parsed by pikepdf (python3-pikepdf);
text state follows q and Q, the text matrix does not. Only the page's own
content is read (forms are not followed). Widths: Widths and FirstChar of
simple fonts, the descriptor's MissingWidth outside them; W and DW of the
descendant of a composite font, whose codes are two bytes (Identity-H or
-V) or split and mapped to CIDs by the predefined CMap of poppler-data that
the font names; vertical fonts advance by W2 and DW2."""

import glob
import re
import sys

import pikepdf


class CMap:
    """A predefined CMap of poppler-data with the CMaps it uses: its
    code-space ranges and CID ranges (later entries win)."""

    def __init__(self, name):
        path = glob.glob("/usr/share/poppler/cMap/*/" + name)[0]
        text = re.sub(r"%[^\n]*", "", open(path, encoding="latin-1").read())
        base = re.search(r"/(\S+)\s+usecmap", text)
        used = CMap(base.group(1)) if base else None
        self.space = used.space if used else []
        self.ranges = used.ranges if used else []
        for body in re.findall(r"begincodespacerange(.*?)endcodespacerange", text, re.S):
            self.space += [(bytes.fromhex(a), bytes.fromhex(b))
                           for a, b in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>", body)]
        for kind, body in re.findall(r"begin(cidrange|cidchar)(.*?)end\1", text, re.S):
            pattern = r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)" if kind == "cidrange" \
                else r"<([0-9a-fA-F]+)>()\s*(\d+)"
            self.ranges += [(len(a) // 2, int(a, 16), int(b or a, 16), int(cid))
                            for a, b, cid in re.findall(pattern, body)]

    def codes(self, data):
        at = 0
        while at < len(data):
            length = 1
            for low, high in self.space:
                code = data[at:at + len(low)]
                if len(code) == len(low) and all(l <= c <= h for c, l, h in zip(code, low, high)):
                    length = len(low)
                    break
            code = data[at:at + length]
            at += length
            yield self.cid(code), False

    def cid(self, code):
        value = int.from_bytes(code, "big")
        for length, low, high, cid in reversed(self.ranges):
            if length == len(code) and low <= value <= high:
                return cid + value - low
        return 0


def number(value):
    return float(value)


class Font:
    def __init__(self, font):
        self.composite = font.get("/Subtype") == "/Type0"
        encoding = font.get("/Encoding")
        encoding = str(encoding) if isinstance(encoding, pikepdf.Name) else ""
        self.vertical = self.composite and encoding.endswith("-V")
        self.cmap = CMap(encoding[1:]) if self.composite and encoding not in ("/Identity-H", "/Identity-V") \
            else None
        self.widths = {}
        self.displacements = {}
        if self.composite:
            descendant = font["/DescendantFonts"][0]
            self.default = number(descendant.get("/DW", 1000))
            w = descendant.get("/W", [])
            i = 0
            while i < len(w):
                first = int(w[i])
                if isinstance(w[i + 1], pikepdf.Array):
                    for k, width in enumerate(w[i + 1]):
                        self.widths[first + k] = number(width)
                    i += 2
                else:
                    for cid in range(first, int(w[i + 1]) + 1):
                        self.widths[cid] = number(w[i + 2])
                    i += 3
            self.scale = 0.001
            # Vertical displacements: DW2's second number, then W2's w1y of
            # both forms (c [w1y vx vy ...] and c_first c_last w1y vx vy).
            dw2 = descendant.get("/DW2", [880, -1000])
            self.vertical_default = number(dw2[1])
            w2 = descendant.get("/W2", [])
            i = 0
            while i < len(w2):
                first = int(w2[i])
                if isinstance(w2[i + 1], pikepdf.Array):
                    for k in range(0, len(w2[i + 1]) - 2, 3):
                        self.displacements[first + k // 3] = number(w2[i + 1][k])
                    i += 2
                else:
                    for cid in range(first, int(w2[i + 1]) + 1):
                        self.displacements[cid] = number(w2[i + 2])
                    i += 5
        else:
            descriptor = font.get("/FontDescriptor", {})
            self.default = number(descriptor.get("/MissingWidth", 0)) if descriptor else 0.0
            first = int(font.get("/FirstChar", 0))
            for k, width in enumerate(font.get("/Widths", [])):
                self.widths[first + k] = number(width)
            self.scale = 0.001
            if font.get("/Subtype") == "/Type3":
                self.scale = number(font["/FontMatrix"][0])

    def codes(self, data):
        if self.cmap is not None:
            return list(self.cmap.codes(data))
        if not self.composite:
            return [(byte, byte == 32) for byte in data]
        return [((data[i] << 8) | (data[i + 1] if i + 1 < len(data) else 0), False)
                for i in range(0, len(data), 2)]

    def width(self, code):
        return self.widths.get(code, self.default)

    def displacement(self, code):
        return self.displacements.get(code, self.vertical_default)


class State:
    def __init__(self):
        self.font = None
        self.size = 0.0
        self.tc = self.tw = self.leading = 0.0
        self.th = 1.0

    def copy(self):
        other = State()
        other.__dict__.update(self.__dict__)
        return other


def main(path):
    pdf = pikepdf.open(path)
    for number_, page in enumerate(pdf.pages, 1):
        print("page %d" % number_)
        fonts = page.obj.get("/Resources", {}).get("/Font", {})
        made = {}
        state, stack = State(), []
        tm = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
        tlm = list(tm)

        def move(tx, ty):
            nonlocal tm, tlm
            tlm = [tlm[0], tlm[1], tlm[2], tlm[3], tlm[4] + tx * tlm[0] + ty * tlm[2],
                   tlm[5] + tx * tlm[1] + ty * tlm[3]]
            tm = list(tlm)

        def show(data):
            font = state.font
            if font is None:
                return
            advance = 0.0
            for code, single in font.codes(bytes(data)):
                word = state.tw if single else 0.0
                if font.vertical:
                    advance += font.displacement(code) * 0.001 * state.size + state.tc + word
                else:
                    advance += (font.width(code) * font.scale * state.size + state.tc + word) * state.th
            adjust(advance)

        def adjust(advance):
            if state.font is not None and state.font.vertical:
                tm[4] += advance * tm[2]
                tm[5] += advance * tm[3]
            else:
                tm[4] += advance * tm[0]
                tm[5] += advance * tm[1]

        for operands, operator in pikepdf.parse_content_stream(page):
            op = str(operator)
            if op == "q":
                stack.append(state.copy())
            elif op == "Q" and stack:
                state = stack.pop()
            elif op == "BT":
                tm = [1.0, 0.0, 0.0, 1.0, 0.0, 0.0]
                tlm = list(tm)
            elif op == "Tf":
                name = str(operands[0])
                if name not in made and name in fonts:
                    made[name] = Font(fonts[name])
                state.font = made.get(name, state.font)
                state.size = number(operands[1])
            elif op == "Tc":
                state.tc = number(operands[0])
            elif op == "Tw":
                state.tw = number(operands[0])
            elif op == "Tz":
                state.th = number(operands[0]) / 100.0
            elif op == "TL":
                state.leading = -number(operands[0])
            elif op == "Td":
                move(number(operands[0]), number(operands[1]))
            elif op == "TD":
                state.leading = number(operands[1])
                move(number(operands[0]), number(operands[1]))
            elif op == "Tm":
                tm = [number(v) for v in operands]
                tlm = list(tm)
            elif op == "T*":
                move(0.0, state.leading)
            elif op in ("Tj", "'", '"', "TJ"):
                if op == '"':
                    state.tw = number(operands[0])
                    state.tc = number(operands[1])
                if op in ("'", '"'):
                    move(0.0, state.leading)
                if op == "TJ":
                    for element in operands[0]:
                        if isinstance(element, pikepdf.String):
                            show(element)
                        else:
                            factor = state.th if state.font is None or not state.font.vertical else 1.0
                            adjust(-number(element) / 1000.0 * state.size * factor)
                else:
                    show(operands[-1])
                print("%.6f %.6f" % (tm[4], tm[5]))


if __name__ == "__main__":
    main(sys.argv[1])

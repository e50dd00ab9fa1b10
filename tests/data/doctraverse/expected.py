"""Prints the reports a whole-document check owes a file, one per line as
"CODE PAGE PROPERTIES", sorted: destinations checked by ISO 32000-1
Table 151 (a page object, or for a remote go-to a page number, then a
type, the array's size and numeric or null operands), outline items by
their /Parent, /Prev and /Last links and /Dest given with /A, actions of
every trigger of Tables 194 and 197, and appearance subdictionaries of
states without /AS. PAGE is the page the report is about, 0 for the
outline and the document's actions.

usage: expected.py FILE"""
import decimal
import sys

import pikepdf
from pikepdf import Array, Dictionary, Name, Stream

TYPES = {"/XYZ": (5, 3), "/Fit": (2, 0), "/FitH": (3, 1), "/FitV": (3, 1), "/FitR": (6, 4),
         "/FitB": (2, 0), "/FitBH": (3, 1), "/FitBV": (3, 1)}
TRIGGERS = ["/E", "/X", "/D", "/U", "/Fo", "/Bl", "/O", "/C", "/K", "/F", "/V", "/DC", "/WC", "/WS", "/DS",
            "/WP", "/DP", "/PO", "/PC", "/PV", "/PI"]


class Checker:
    def __init__(self):
        self.reports = []

    def report(self, code, page, **properties):
        text = ",".join(f"{key}={value}" for key, value in sorted(properties.items()))
        self.reports.append(f"{code:08X} {page} {text}")

    def destination(self, dest, page, remote=False):
        if not isinstance(dest, Array):
            return
        first = dest[0] if len(dest) > 0 else None
        if remote:
            valid = isinstance(first, int) and not isinstance(first, bool) and first >= 0
        else:
            valid = isinstance(first, Dictionary) and first.is_indirect and first.get("/Type") == Name.Page
        if not valid:
            self.report(0x8341060F, page)
        kind = str(dest[1]) if len(dest) > 1 and isinstance(dest[1], Name) else None
        if kind not in TYPES:
            self.report(0x83410610, page)
            return
        size, operands = TYPES[kind]
        if len(dest) != size:
            self.report(0x83410611, page)
            return
        for operand in list(dest)[2:2 + operands]:
            number = isinstance(operand, (int, decimal.Decimal, float)) and not isinstance(operand, bool)
            if operand is not None and not number:
                self.report(0x83410611, page)
                return

    def action(self, action, page, active=()):
        if not isinstance(action, Dictionary) or action.objgen in active and action.is_indirect:
            return
        active = active + ((action.objgen,) if action.is_indirect else ())
        kind = action.get("/S")
        if kind == Name.GoTo:
            self.destination(action.get("/D"), page)
        elif kind == Name.GoToR:
            self.destination(action.get("/D"), page, remote=True)
        following = action.get("/Next")
        for next_action in (following if isinstance(following, Array) else [following]):
            self.action(next_action, page, active)

    def triggers(self, actions, page):
        if isinstance(actions, Dictionary):
            for key in TRIGGERS:
                if key in actions:
                    self.action(actions[key], page)

    def annotation(self, annot, page):
        if "/Dest" in annot and "/A" in annot:
            self.report(0x0041860C, page, key1="Dest", key2="A")
        self.destination(annot.get("/Dest"), page)
        self.action(annot.get("/A"), page)
        appearances = annot.get("/AP")
        if isinstance(appearances, Dictionary) and "/AS" not in annot:
            if any(isinstance(appearances[key], Dictionary) and not isinstance(appearances[key], Stream)
                   for key in appearances.keys()):
                self.report(0x80410604, page, key="AS")
        self.triggers(annot.get("/AA"), page)

    def outline(self, root):
        # The root is no item: an item leading back to it ends its list.
        seen = {root.objgen}
        item = root.get("/First")
        pending = []
        while isinstance(item, Dictionary) and item.objgen not in seen:
            seen.add(item.objgen)
            pending.append((item, root))
            item = item.get("/Next")
        while pending:
            item, parent = pending.pop(0)
            self.item(item, parent, seen, pending)

    def item(self, item, parent, seen, pending):
        def text(value):
            return f"{value.objgen[0]} {value.objgen[1]} R" if isinstance(value, pikepdf.Object) and \
                value.is_indirect else "0 0 R"

        if item.get("/Parent") is None or item.Parent.objgen != parent.objgen:
            self.report(0x80410607, 0, key="Parent", v1=text(item.get("/Parent")), v2=text(parent))
        if "/Dest" in item and "/A" in item:
            self.report(0x0041860C, 0, key1="Dest", key2="A")
        self.destination(item.get("/Dest"), 0)
        self.action(item.get("/A"), 0)
        previous = None
        child = item.get("/First")
        while isinstance(child, Dictionary) and child.objgen not in seen:
            seen.add(child.objgen)
            pending.append((child, item))
            before = child.get("/Prev")
            if (before.objgen if before is not None else None) != (previous.objgen if previous is not None else None):
                self.report(0x80410607, 0, key="Prev", v1=text(before), v2=text(previous))
            previous = child
            child = child.get("/Next")
        last = item.get("/Last")
        if (last.objgen if last is not None else None) != (previous.objgen if previous is not None else None):
            self.report(0x80410607, 0, key="Last", v1=text(last), v2=text(previous))


def main(path):
    checker = Checker()
    with pikepdf.open(path) as pdf:
        for number, page in enumerate(pdf.pages, start=1):
            for annot in page.obj.get("/Annots", []):
                checker.annotation(annot, number)
            checker.triggers(page.obj.get("/AA"), number)
        if "/Outlines" in pdf.Root:
            checker.outline(pdf.Root.Outlines)
        opening = pdf.Root.get("/OpenAction")
        if isinstance(opening, Array):
            checker.destination(opening, 0)
        else:
            checker.action(opening, 0)
        checker.triggers(pdf.Root.get("/AA"), 0)
    for line in sorted(checker.reports):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/python3
"""Writes a copy of a PDF file in which text-showing operators of page
contents are replaced by TJ operators given in a plan, for the tests that
change the text of fragments and look at the result with mutool. Needs
python3-pikepdf.

    replace_shows.py IN.pdf OUT.pdf PLAN

Each line of PLAN is "PAGE NUMBER OPERATOR": PAGE counts from 1, NUMBER is
the text-showing operator's place among the Tj, TJ, ' and " operators of
the page's content (from 0), OPERATOR a TJ operator's text ("[...] TJ").
A quote operator keeps its move to the next line (T*) and the spacing it
sets (Tw, Tc) in front of the new TJ.
"""
import sys

import pikepdf

SHOWS = {"Tj", "TJ", "'", '"'}


def main():
    source, target, plan = sys.argv[1:4]
    changes = {}
    with open(plan, encoding="ascii") as lines:
        for line in lines:
            page, number, operator = line.rstrip("\n").split(" ", 2)
            changes.setdefault(int(page), {})[int(number)] = operator
    pdf = pikepdf.open(source)
    for page_number, replacements in changes.items():
        page = pdf.pages[page_number - 1]
        out, shown = [], 0
        for operands, operator in pikepdf.parse_content_stream(page):
            name = str(operator)
            if name not in SHOWS or shown not in replacements:
                shown += name in SHOWS
                out.append((operands, operator))
                continue
            if name == '"':
                out.append(([operands[0]], pikepdf.Operator("Tw")))
                out.append(([operands[1]], pikepdf.Operator("Tc")))
            if name in ("'", '"'):
                out.append(([], pikepdf.Operator("T*")))
            out.extend(pikepdf.parse_content_stream(pikepdf.Stream(pdf, replacements[shown].encode())))
            shown += 1
        page.Contents = pdf.make_stream(pikepdf.unparse_content_stream(out))
    pdf.save(target)


main()

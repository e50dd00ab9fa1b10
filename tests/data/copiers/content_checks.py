#!/usr/bin/python3
"""What pikepdf (python3-pikepdf) reads of copied page content, for the
tests of the content copiers.

Usage: content_checks.py forms FILE   prints each operator of the pages'
                                      content that has a more general form
                                      (the device colour operators, sc, SC,
                                      TD, T*, the quote operators, F and an
                                      identity cm), as "PAGE OPERATOR"
       content_checks.py names FILE   prints each resource name the pages'
                                      operators use that their resources
                                      lack, as "PAGE CATEGORY NAME"
"""
import sys

import pikepdf

SPECIAL = {"g", "G", "rg", "RG", "k", "K", "sc", "SC", "TD", "T*", "'", '"', "F"}
DEVICE = {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Pattern", "/G", "/RGB", "/CMYK"}
CATEGORY = {"Tf": "/Font", "gs": "/ExtGState", "cs": "/ColorSpace", "CS": "/ColorSpace", "sh": "/Shading",
            "Do": "/XObject", "scn": "/Pattern", "SCN": "/Pattern", "BDC": "/Properties", "DP": "/Properties"}


def forms(number, operands, operator):
    if operator in SPECIAL or (operator == "cm" and [float(x) for x in operands] == [1, 0, 0, 1, 0, 0]):
        print(number, operator)


def named(operator, operands):
    """The resource name an operator uses and its category, or None."""
    if operator == "INLINE IMAGE":
        space = operands[0].obj.get("/CS", operands[0].obj.get("/ColorSpace"))
        return ("/ColorSpace", str(space)) if isinstance(space, pikepdf.Name) else None
    if operator not in CATEGORY or not operands:
        return None
    if operator in ("BDC", "DP"):
        operand = operands[1] if len(operands) > 1 else None
    else:
        operand = operands[0] if operator == "Tf" else operands[-1]
    if not isinstance(operand, pikepdf.Name):
        return None
    return CATEGORY[operator], str(operand)


def names(number, page, operands, operator):
    use = named(operator, operands)
    if use is None or (use[0] == "/ColorSpace" and use[1] in DEVICE):
        return
    category = page.Resources.get(use[0], pikepdf.Dictionary())
    if use[1] not in category:
        print(number, use[0][1:], use[1][1:])


def main():
    mode, path = sys.argv[1:3]
    with pikepdf.open(path) as pdf:
        for number, page in enumerate(pdf.pages, 1):
            for operands, operator in pikepdf.parse_content_stream(page):
                operator = str(operator)
                if mode == "forms":
                    forms(number, operands, operator)
                else:
                    names(number, page, operands, operator)


main()

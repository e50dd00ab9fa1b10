#!/usr/bin/python3
"""Checks the number forms of content against the rule computed exactly
with Python's decimal module.

Usage: number_forms.py TABLE. Each line of TABLE holds a double in C's %a
form, the generator's precision (-1: default), the number as the generator
wrote it and the colour component it wrote for the same value. The rule: the
exact value of the double rounded half away from zero to a count of
significant digits (12 by default; with a precision p, p but at least the
integer digits and at most 12), never more fraction digits than allowed
(colour components: 7 by default, min(p, 3) with a precision), every integer
digit from 10^12 on and at most 15 significant digits; plain decimal without
exponent, no trailing zeros or point, except ".0" after a whole number of a
value whose magnitude exceeds 2^31 - 1 (readers would take it for an integer
out of range); "0" for zero, NaN, magnitudes below 1.175e-38 and values that
round to zero; magnitudes clamped to 3.403e38.
Prints "ok", or each line that differs with the expected texts.
"""
import decimal
import math
import sys

D = decimal.Decimal
CONTEXT = decimal.Context(prec=400, rounding=decimal.ROUND_HALF_UP)


def significant(exponent, digits, fraction):
    if exponent > 14:
        return 15
    if exponent >= 12:
        return exponent + 1
    count = 12 if digits <= 0 else min(max(exponent + 1, digits), 12)
    if fraction >= 0:
        count = min(count, 1 + exponent + fraction)
    return count


def form(value, digits, fraction):
    if value == 0 or math.isnan(value) or abs(value) < 1.175e-38:
        return "0"
    if abs(value) > 3.403e38:
        magnitude, count = D("3.403e38"), 15
        exponent = 38
    else:
        magnitude = D(abs(value))
        exponent = magnitude.adjusted()
        count = significant(exponent, digits, fraction)
        if count <= 0:
            return "0"
    scale = exponent - count + 1
    rounded = CONTEXT.quantize(magnitude.scaleb(-scale, CONTEXT), D(1))
    if rounded == 0:
        return "0"
    text = format(rounded.scaleb(scale, CONTEXT), "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if abs(value) > 2147483647 and "." not in text:
        text += ".0"
    return ("-" if value < 0 else "") + text


def main():
    wrong = []
    with open(sys.argv[1]) as table:
        for line in table:
            hexadecimal, precision, number, component = line.split()
            value, precision = float.fromhex(hexadecimal), int(precision)
            fraction = 7 if precision == -1 else min(precision, 3)
            expected = form(value, precision, -1), form(value, precision, fraction)
            if (number, component) != expected:
                wrong.append("%r at precision %d: %s %s, expected %s %s"
                             % ((value, precision, number, component) + expected))
    print("\n".join(wrong) if wrong else "ok")


main()

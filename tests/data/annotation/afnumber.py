#!/usr/bin/env python3
"""The number format of form text fields, computed with Python's decimal
module, for the tests of the library's formatter.

  afnumber.py [COUNT [SEED]]

Prints COUNT (500) random cases, one a line, as tab-separated hexadecimal
UTF-8 of the script line and of the value, then the result code and the
hexadecimal UTF-8 of the text (empty when refused). The cases cover the
decimals 0 to 15, the four separator and negative styles, currencies
before and after the number, escapes, and values with signs, group
separators, stray characters and both decimal points.

The rules: AFNumber_Format(nDec, sep, neg, currency style, "currency",
prepend); the value keeps a leading "-", its digits and the style's decimal
point (read up to a second one), n = floor(value * 10^nDec + 0.5); nDec
above 15 or |n| above 2^53 is refused; negative numbers are "-x" (neg 0),
"x" (1), "(x)" (2 and 3); the currency comes before the number when
prepend is true, else after it, inside the parentheses; the result is 1
for a negative number of styles 1 and 3, 2 for another number of those
styles, else 0.
"""
import random
import sys
from decimal import ROUND_FLOOR, Decimal, getcontext

getcontext().prec = 200

SEPARATORS = {0: (".", ","), 1: (".", ""), 2: (",", "."), 3: (",", "")}
LIMIT = 2**53


def plain_number(value, point):
    kept = "-" if value.startswith("-") else ""
    seen_point = False
    for c in value:
        if c == point:
            if seen_point:
                break
            seen_point = True
            kept += "."
        elif c in "0123456789":
            kept += c
    digits = kept.lstrip("-")
    if not any(c.isdigit() for c in digits):
        return Decimal(0)
    if digits.startswith("."):
        digits = "0" + digits
    if digits.endswith("."):
        digits += "0"
    return Decimal(("-" if kept.startswith("-") else "") + digits)


def format_number(value, ndec, sep, neg, currency, prepend):
    if ndec > 15:
        return -1, ""
    point, group = SEPARATORS[sep]
    number = plain_number(value, point)
    n = int((number * Decimal(10) ** ndec + Decimal("0.5")).to_integral_value(rounding=ROUND_FLOOR))
    if abs(n) > LIMIT:
        return -1, ""
    digits = str(abs(n)).rjust(ndec + 1, "0")
    whole, fraction = digits[: len(digits) - ndec], digits[len(digits) - ndec :]
    if group:
        parts = []
        while len(whole) > 3:
            parts.insert(0, whole[-3:])
            whole = whole[:-3]
        whole = group.join([whole] + parts)
    body = whole + (point + fraction if ndec else "")
    body = currency + body if prepend else body + currency
    if n < 0:
        body = "-" + body if neg == 0 else "(" + body + ")" if neg >= 2 else body
    code = 0 if neg in (0, 2) else 1 if n < 0 else 2
    return code, body


CURRENCIES = [
    ("", ""),
    ("$", "$"),
    (" \\u20AC", " \u20ac"),
    ("\\u00a3", "\u00a3"),
    ("\\044", "$"),
    ("EUR ", "EUR "),
]


def random_value(rng, point, ndec):
    # Mostly numbers that fit the limit once scaled, now and then one beyond.
    places = rng.randrange(0, max(1, 16 - ndec)) if rng.random() < 0.9 else 18
    whole = str(rng.randrange(10**places))
    value = whole
    if rng.random() < 0.7:
        value += point + "".join(rng.choice("0123456789") for _ in range(rng.randrange(1, 20)))
    if rng.random() < 0.4:
        value = "-" + value
    if rng.random() < 0.1:
        value = value.replace("0", " 0", 1)
    if rng.random() < 0.1:
        value += rng.choice(["x", "%", ".5", ",5", "e3"])
    return value


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 500
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 11)
    for _ in range(count):
        ndec, sep, neg = rng.randrange(16), rng.randrange(4), rng.randrange(4)
        written, currency = rng.choice(CURRENCIES)
        prepend = rng.random() < 0.5
        script = 'AFNumber_Format(%d, %d, %d, 0, "%s", %s);' % (
            ndec, sep, neg, written, "true" if prepend else "false")
        value = random_value(rng, SEPARATORS[sep][0], ndec)
        code, text = format_number(value, ndec, sep, neg, currency, prepend)
        print("\t".join([script.encode().hex(), value.encode().hex(), str(code), text.encode().hex()]))


if __name__ == "__main__":
    main()

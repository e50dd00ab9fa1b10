#!/usr/bin/python3
# Each line of the file named is read by pikepdf's content parser as a
# content stream; one line out per line in: its operations separated by "|",
# each the operator followed by its operands (names without "/", numbers as
# %g formats them).
import sys

import pikepdf


def operand(value):
    if isinstance(value, pikepdf.Name):
        return str(value)[1:]
    return format(float(value), "g")


pdf = pikepdf.new()
for line in open(sys.argv[1], "rb").read().split(b"\n")[:-1]:
    operations = pikepdf.parse_content_stream(pikepdf.Stream(pdf, line))
    print("|".join(" ".join([str(op)] + [operand(v) for v in operands]) for operands, op in operations))

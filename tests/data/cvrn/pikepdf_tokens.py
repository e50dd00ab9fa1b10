#!/usr/bin/python3
"""Prints the objects of PDF files as pikepdf reads them, in the tokens of
fuzz/cvrn_views_fuzz.h's DescribeValue, for the views to be compared with.

For each file argument: "F <path>", then "O <number> <generation> <tokens>"
for every object of the file, or "SKIP <reason>" when pikepdf does not read
the file cleanly (it warns, needs a password, or fails). A string that
pikepdf gives only as bytes, not as text, is the token "s?"; a stream is "S"
and its dictionary.
"""
import json
import re
import sys

import pikepdf

REFERENCE = re.compile(r"^(\d+) (\d+) R$")


def name_bytes(text):
    # "n:" marks a name whose bytes are not all text; both forms keep
    # #xx escapes for what they cannot show.
    if text.startswith("n:"):
        text = text[2:]
    raw = text[1:].encode("utf-8")
    return re.sub(rb"#([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), raw)


def tokens(value, out):
    if value is None:
        out.append("null")
    elif isinstance(value, bool):
        out.append("b1" if value else "b0")
    elif isinstance(value, int):
        out.append("i%d" % value)
    elif isinstance(value, float):
        out.append("r%r" % value)
    elif isinstance(value, str):
        reference = REFERENCE.match(value)
        if reference:
            out.append("R" + reference.group(1))
        elif value.startswith("/") or value.startswith("n:"):
            out.append("n" + name_bytes(value).hex())
        elif value.startswith("u:"):
            out.append("s" + value[2:].encode("utf-8").hex())
        else:
            out.append("s?")
    elif isinstance(value, list):
        out.append("a%d" % len(value))
        for element in value:
            tokens(element, out)
    else:
        keys = sorted((name_bytes(key), key) for key, entry in value.items() if entry is not None)
        out.append("d%d" % len(keys))
        for raw, key in keys:
            out.append("k" + raw.hex())
            tokens(value[key], out)


def describe(path):
    print("F " + path)
    try:
        # Pages keep the attributes they inherit where the file puts them.
        pdf = pikepdf.open(path, inherit_page_attributes=False)
    except Exception as error:  # pikepdf refuses the file
        print("SKIP open: %s" % str(error).splitlines()[0])
        return
    if pdf.is_encrypted:
        print("SKIP encrypted")
        return
    lines = []
    try:
        for obj in pdf.objects:
            number, generation = obj.objgen
            out = []
            value = json.loads(obj.to_json(dereference=False, schema_version=2))
            if obj._type_code == pikepdf.ObjectType.stream:
                out.append("S")
                value = value["dict"]
            tokens(value, out)
            lines.append("O %d %d %s" % (number, generation, " ".join(out)))
    except Exception as error:
        print("SKIP read: %s" % str(error).splitlines()[0])
        return
    if pdf.get_warnings():
        print("SKIP warnings")
        return
    print("\n".join(lines))


for argument in sys.argv[1:]:
    describe(argument)

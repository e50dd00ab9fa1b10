#!/usr/bin/python3
"""Prints the operators of every page's content stream of a PDF file as
pikepdf (python3-pikepdf) parses them, one line per operator: its operands,
then "op:" and the operator. Operands are flat tokens: "n" and the number,
"s" and the string's bytes in hexadecimal, "/" and the name's bytes in
hexadecimal (escapes resolved), true, false, null, and "[" ... "]" and
"<<" key value ... ">>" around arrays and dictionaries, whose entries are
sorted by key. An inline image is the line "BI" and its data in hexadecimal,
without the white space before "EI". A page starts with "page N". Prints
nothing for a file pikepdf does not open."""

import decimal
import re
import sys

import pikepdf


def name_bytes(name):
    text = bytes(name.unparse())[1:]
    return re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), text)


def tokens(value):
    if isinstance(value, bool):
        return ["true" if value else "false"]
    if isinstance(value, (int, float, decimal.Decimal)):
        return ["n" + repr(float(value))]
    if value is None:
        return ["null"]
    code = value._type_code
    if code in (pikepdf.ObjectType.integer, pikepdf.ObjectType.real):
        return ["n" + repr(float(value))]
    if code == pikepdf.ObjectType.null:
        return ["null"]
    if code == pikepdf.ObjectType.boolean:
        return ["true" if bool(value) else "false"]
    if code == pikepdf.ObjectType.string:
        return ["s" + bytes(value).hex()]
    if code == pikepdf.ObjectType.name_:
        return ["/" + name_bytes(value).hex()]
    if code == pikepdf.ObjectType.array:
        out = ["["]
        for element in value:
            out += tokens(element)
        return out + ["]"]
    if code == pikepdf.ObjectType.dictionary:
        entries = sorted((name_bytes(pikepdf.Name(key)).hex(), tokens(value[key])) for key in value.keys())
        out = ["<<"]
        for key, entry in entries:
            out += ["/" + key] + entry
        return out + [">>"]
    return ["?"]


def main():
    try:
        pdf = pikepdf.open(sys.argv[1])
    except Exception:
        return
    for number, page in enumerate(pdf.pages, 1):
        print("page", number)
        try:
            instructions = pikepdf.parse_content_stream(page)
        except Exception:
            print("unparsed")
            continue
        for operands, operator in instructions:
            if str(operator) == "INLINE IMAGE":
                data = operands[0]._data._inline_image_raw_bytes()
                if data[-1:] in (b" ", b"\n", b"\r", b"\t", b"\f", b"\0"):
                    data = data[:-1]
                print("BI", data.hex())
                continue
            line = []
            for operand in operands:
                line += tokens(operand)
            print(" ".join(line + ["op:" + str(operator)]))


main()

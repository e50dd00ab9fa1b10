#!/usr/bin/python3
# The text fields of a PDF file as three readers see them, one line per
# field, tab-separated: the fully qualified name, the value by qpdf --json,
# by pdftk dump_data_fields_utf8 and by pikepdf (a V stream decoded), then
# /MaxLen, /Q and /DA of the field's own dictionary by pikepdf. "-" stands
# for a value the reader does not give; backslashes and line feeds are
# written as \\ and \n.
import json
import subprocess
import sys

import pikepdf


def text(value):
    if value is None:
        return "-"
    return value.replace("\\", "\\\\").replace("\n", "\\n")


def text_bytes(data):
    if data[:2] == b"\xfe\xff":
        return data[2:].decode("utf-16-be")
    return data.decode("pdfdoc")


def qpdf_values(path):
    shown = json.loads(subprocess.run(["qpdf", "--json", "--json-key=acroform", path], check=True,
                                      capture_output=True).stdout)
    values = {}
    for field in shown["acroform"]["fields"]:
        value = field["value"]
        if isinstance(value, str) and value.startswith("u:"):
            value = value[2:]
        elif isinstance(value, str) and value.startswith("b:"):
            value = text_bytes(bytes.fromhex(value[2:]))
        else:
            value = None
        values[field["fullname"]] = (field["fieldtype"], value)
    return values


def pdftk_values(path):
    shown = subprocess.run(["pdftk", path, "dump_data_fields_utf8"], check=True, capture_output=True).stdout
    values = {}
    for block in shown.decode("utf-8").split("---\n"):
        name, value = None, None
        for line in block.split("\n"):
            if line.startswith("FieldName: "):
                name = line[len("FieldName: "):]
            elif line.startswith("FieldValue: "):
                value = line[len("FieldValue: "):]
        if name is not None:
            values[name] = value
    return values


def pike_fields(pdf):
    pending = [(field, "") for field in pdf.Root.AcroForm.Fields]
    while pending:
        field, prefix = pending.pop(0)
        name = prefix + str(field.T) if "/T" in field else prefix[:-1]
        kids = [kid for kid in field.get("/Kids", []) if "/T" in kid]
        if kids:
            pending.extend((kid, name + ".") for kid in kids)
        else:
            yield name, field


def pike_value(field):
    value = field.get("/V")
    if isinstance(value, pikepdf.Stream):
        return text_bytes(value.read_bytes())
    if isinstance(value, pikepdf.String):
        return text_bytes(bytes(value))
    return None


def main(path):
    qpdf = qpdf_values(path)
    pdftk = pdftk_values(path)
    with pikepdf.open(path) as pdf:
        for name, field in pike_fields(pdf):
            kind, qpdf_value = qpdf.get(name, (None, None))
            if kind != "/Tx":
                continue
            own = [field.get(key) for key in ("/MaxLen", "/Q")]
            da = field.get("/DA")
            print("\t".join([name, text(qpdf_value), text(pdftk.get(name)), text(pike_value(field))] +
                            ["-" if v is None else str(int(v)) for v in own] +
                            [text(None if da is None else text_bytes(bytes(da)))]))


main(sys.argv[1])

#!/usr/bin/env python3
"""Writes what qpdf reads from a PDF file, one line per object, for the file
tests to compare the library's reading with.

Usage: reference.py FILE.pdf [PASSWORD] > FILE.ref     (needs the Debian package qpdf)

An encrypted file is read with PASSWORD: its strings and stream data as
they are once decrypted.

Every object that `qpdf --show-xref` lists gets a line
    NUMBER GENERATION u OFFSET VALUE         (stored at a byte position)
    NUMBER GENERATION c STREAM INDEX VALUE   (held in an object stream)
where VALUE is the object's value from `qpdf --json` in this normal form:
    null  true  false  123  r:1.5  /Name  <hexbytes>  N G R  [ items ]
    << /Key value ... >>   (keys in byte order, null entries left out)
    stream << dict >> LENGTH CRC32   (of the stored, still encoded data)
Reals are written with 10 significant digits, names with every byte outside
! to ~ and every delimiter or # as #xx. The JSON gives some strings only as
their text ("u:"), which does not tell PDFDocEncoding from UTF-16: those
strings are taken from the PDF syntax that qpdf writes for the object
(`qpdf --qdf`, or `--show-object`), which has the exact bytes. A first line "kind K" gives the form of the newest
cross-reference section: 1 table, 2 stream, 3 table with an XRefStm stream.
"""

import base64
import json
import re
import subprocess
import sys
import zlib

REFERENCE = re.compile(r"^(\d+) (\d+) R$")
XREF_LINE = re.compile(
    r"^(\d+)/(\d+): (?:uncompressed; offset = (\d+)|compressed; stream = (\d+), index = (\d+))$")
DELIMITERS = b"()<>[]{}/%#"


PASSWORD = []


def qpdf(*arguments):
    # Exit code 3 means warnings: the output is still complete.
    result = subprocess.run(["qpdf", *PASSWORD, *arguments], capture_output=True, check=False)
    if result.returncode not in (0, 3):
        raise SystemExit(f"qpdf {' '.join(arguments)}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def name_form(raw):
    return "/" + "".join(
        chr(b) if 0x21 <= b <= 0x7E and b not in DELIMITERS else f"#{b:02x}" for b in raw)


def json_name(text):
    if text.startswith("n:/"):  # a name that is not UTF-8, in PDF syntax
        body = text[3:]
        return re.sub(rb"#([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]),
                      body.encode("latin-1"))
    return text[1:].encode("utf-8")


class Normaliser:
    """Turns qpdf's JSON values into the normal form; exact string bytes come
    from an iterator when the JSON alone does not give them."""

    def __init__(self, exact_strings=None):
        self.exact = exact_strings

    def value(self, item):
        if item is None:
            return "null"
        if item is True:
            return "true"
        if item is False:
            return "false"
        if isinstance(item, int):
            return str(item)
        if isinstance(item, RealText):
            return "r:%.10g" % float(item)
        if isinstance(item, list):
            return "[ " + "".join(self.value(v) + " " for v in item) + "]"
        if isinstance(item, dict):
            return self.dictionary(item)
        if REFERENCE.match(item):
            return item
        if item.startswith("/") or item.startswith("n:/"):
            return name_form(json_name(item))
        return "<" + self.string(item).hex() + ">"

    def dictionary(self, items):
        entries = []
        for key, value in items.items():
            if value is None:
                continue
            entries.append((json_name(key), self.value(value)))
        entries.sort()
        return "<< " + "".join(f"{name_form(k)} {v} " for k, v in entries) + ">>"

    def string(self, text):
        exact = next(self.exact) if self.exact is not None else None
        if exact is not None:
            return exact
        if text.startswith("b:"):
            return bytes.fromhex(text[2:])
        raise ValueError("text string without its bytes")


class RealText(str):
    pass


def has_text_string(item):
    if isinstance(item, list):
        return any(has_text_string(v) for v in item)
    if isinstance(item, dict):
        return any(has_text_string(v) for v in item.values())
    return isinstance(item, str) and item.startswith("u:")


LITERAL_ESCAPES = {ord("n"): b"\n", ord("r"): b"\r", ord("t"): b"\t", ord("b"): b"\b",
                   ord("f"): b"\f"}


def literal_string(text, start):
    """The bytes of the literal string opening at start, and the position after it."""
    out = bytearray()
    depth = 1
    i = start + 1
    while True:
        c = text[i]
        if c == ord("\\"):
            n = text[i + 1]
            if n in LITERAL_ESCAPES:
                out += LITERAL_ESCAPES[n]
                i += 2
            elif ord("0") <= n <= ord("7"):
                m = re.match(rb"[0-7]{1,3}", text[i + 1:i + 4])
                out.append(int(m.group(0), 8) & 0xFF)
                i += 1 + len(m.group(0))
            elif n in (0x0D, 0x0A):  # line continuation
                i += 3 if text[i + 1:i + 3] == b"\r\n" else 2
            else:
                out.append(n)
                i += 2
            continue
        if c == ord("("):
            depth += 1
        elif c == ord(")"):
            depth -= 1
            if depth == 0:
                return bytes(out), i + 1
        out.append(c)
        i += 1


def strings_of_syntax(text):
    """Every string of a value in PDF syntax, in order."""
    strings = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == ord("("):
            value, i = literal_string(text, i)
            strings.append(value)
        elif c == ord("<") and text[i + 1:i + 2] == b"<":
            i += 2
        elif c == ord("<"):
            end = text.index(b">", i)
            digits = re.sub(rb"\s", b"", text[i + 1:end])
            if len(digits) % 2:
                digits += b"0"
            strings.append(bytes.fromhex(digits.decode()))
            i = end + 1
        elif c == ord("/"):
            i += 1
            while i < len(text) and text[i] not in b" \t\r\n\f\0()<>[]{}/%":
                i += 1
        else:
            i += 1
    return strings


class ExactStrings:
    """The exact strings of each object, taken from qpdf's QDF output, which
    writes every object in PDF syntax after a comment with its original
    number; an object missing there is shown on its own."""

    HEADER = re.compile(rb"%% Original object ID: (\d+) (\d+)\n\d+ 0 obj\n")

    def __init__(self, path):
        self.path = path
        self.syntax = None

    def of(self, number, generation):
        if self.syntax is None:
            self.syntax = self.read_qdf()
        text = self.syntax.get((number, generation))
        if text is None:
            text = qpdf(f"--show-object={number},{generation}", self.path)
        return iter(strings_of_syntax(text))

    def read_qdf(self):
        data = qpdf("--qdf", "--object-streams=disable", "--stream-data=preserve",
                    "--preserve-unreferenced", self.path, "-")
        syntax = {}
        for m in self.HEADER.finditer(data):
            # Strings never hold a bare line end in this output, so the value
            # (or a stream's dictionary) ends at the first line that starts
            # the data or ends the object.
            end = min(i for i in (data.find(b"\nstream\n", m.end()), data.find(b"\nendobj", m.end()))
                      if i >= 0)
            syntax[(int(m.group(1)), int(m.group(2)))] = data[m.end():end]
        return syntax


def xref_entries(path):
    entries = []
    for line in qpdf("--show-xref", path).decode().splitlines():
        m = XREF_LINE.match(line)
        if not m:
            continue
        number, generation, offset, stream, index = m.groups()
        place = f"u {offset}" if offset is not None else f"c {stream} {index}"
        entries.append((int(number), int(generation), place))
    return entries


def object_form(exact, key, record):
    number, generation = (int(x) for x in key[4:-2].split())
    body = record.get("stream", {}).get("dict") if "stream" in record else record.get("value")
    normaliser = Normaliser(exact.of(number, generation) if has_text_string(body) else None)
    if "stream" not in record:
        return normaliser.value(body)
    data = base64.b64decode(record["stream"].get("data", ""))
    return f"stream {normaliser.dictionary(body)} {len(data)} {zlib.crc32(data):08x}"


def newest_section_kind(path):
    """1 table, 2 stream, 3 table whose trailer names an XRefStm stream."""
    with open(path, "rb") as f:
        data = f.read()
    position = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    body = data[position:]
    if not body.startswith(b"xref"):
        return 2
    trailer = body[body.index(b"trailer"):body.index(b"startxref")]
    return 3 if b"/XRefStm" in trailer else 1


# qpdf writes a real such as "4." as it stands in the file, which is no JSON
# number; each value stands on a line of its own.
BARE_POINT = re.compile(rb'^(\s*(?:"[^"\n]*": )?-?\d+)\.(,?)$', re.MULTILINE)


def main():
    path = sys.argv[1]
    if len(sys.argv) > 2:
        PASSWORD.append(f"--password={sys.argv[2]}")
    text = qpdf("--json=2", "--json-key=qpdf", "--decode-level=none", "--json-stream-data=inline",
                path)
    listing = json.loads(BARE_POINT.sub(rb"\1.0\2", text), parse_float=RealText)
    objects = listing["qpdf"][1]
    print(f"kind {newest_section_kind(path)}")
    exact = ExactStrings(path)
    for number, generation, place in xref_entries(path):
        record = objects.get(f"obj:{number} {generation} R")
        if record is None:
            raise SystemExit(f"{path}: qpdf lists {number} {generation} but shows no value")
        print(f"{number} {generation} {place} {object_form(exact, f'obj:{number} {generation} R', record)}")


if __name__ == "__main__":
    main()

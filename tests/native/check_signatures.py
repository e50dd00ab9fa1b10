#!/usr/bin/env python3
"""Checks of c_api_signatures against what pikepdf and openssl read.

    check_signatures.py make OUT       signed files (../data/signatures/
                                       make_signed.py, its --extra files
                                       too) and unsigned.pdf, a page
                                       without a form, in OUT
    check_signatures.py read LINES     the host's lines (c_api_signatures
                                       read) for each file they name, field
                                       by field: the kinds, DocMDP
                                       permissions and visibility from the
                                       signature dictionaries, the
                                       contents, location, reason and
                                       contact as pikepdf reads them; the
                                       signer's name from the certificate
                                       openssl finds in the contents, and
                                       the date from the time-stamp token,
                                       else the signing-time attribute
                                       openssl prints, else /M.
"""

import datetime
import os
import re
import subprocess
import sys

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "data", "signatures"))
import make_signed  # noqa: E402  (its DER reader)

SIGNER_NAME_ATTRIBUTES = ("CN", "OU", "O", "emailAddress")
TIME_STAMP_TOKEN = "060B2A864886F70D010910020E"


def openssl(*arguments, data=None):
    return subprocess.run(("openssl",) + arguments, input=data, capture_output=True, check=True).stdout


def der_value(contents):
    """The DER element at the start of contents, without the zeros that pad
    the reserved space."""
    tag, size, at = contents[0], contents[1], 2
    if size & 0x80:
        count = size & 0x7F
        size, at = int.from_bytes(contents[at:at + count], "big"), at + count
    return bytes(contents[:at + size])


def signature_fields(pdf):
    """The /FT /Sig fields of the form, with the full names the host lists
    unsigned fields by."""
    found = []

    def walk(field, prefix, seen):
        if field.objgen in seen:
            return
        seen.add(field.objgen)
        name = prefix
        if "/T" in field:
            name = (prefix + "." if prefix else "") + str(field.T)
        kids = field.get("/Kids")
        if field.get("/FT") == "/Sig" and (kids is None or all("/T" not in kid for kid in kids)):
            found.append((name, field))
            return
        for kid in kids or []:
            walk(kid, name, seen)

    form = pdf.Root.get("/AcroForm")
    for field in (form.get("/Fields") or []) if form is not None else []:
        walk(field, "", set())
    return found


def kind(field):
    """The three type answers and the permissions, as the host prints them."""
    value = field.get("/V")
    if not isinstance(value, pikepdf.Dictionary):
        return (0, -1, -1, -1)
    if value.get("/SubFilter") == "/ETSI.RFC3161" or value.get("/Type") == "/DocTimeStamp":
        return (5, 4, -1, -1)
    for reference in value.get("/Reference") or []:
        if reference.get("/TransformMethod") == "/DocMDP":
            params = reference.get("/TransformParams") or pikepdf.Dictionary()
            return (4, 3, 2, int(params.get("/P", 0)))
    return (3, 2, 1, -1)


def visible(field):
    widget = field if field.get("/Subtype") == "/Widget" else (field.get("/Kids") or [None])[0]
    rect = widget.get("/Rect") if widget is not None else None
    if rect is None:
        return 0
    return 1 if float(rect[2]) != float(rect[0]) and float(rect[3]) != float(rect[1]) else 0


def units(text):
    """Text as the host prints it: UTF-16 units in hexadecimal, "-" when
    empty."""
    if not text:
        return "-"
    return text.encode("utf-16-be").hex().upper()


def signer_name(value, dictionary):
    """The signer certificate's first naming attribute, else /Name; contents
    that openssl does not read as CMS (placeholders) have no certificate."""
    try:
        subject = openssl("pkcs7", "-inform", "DER", "-print_certs", data=value).decode()
    except subprocess.CalledProcessError:
        subject = ""
    pem = re.search(r"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----", subject, re.S)
    if pem is not None:
        line = openssl("x509", "-noout", "-subject", "-nameopt", "RFC2253", data=pem.group(0).encode()).decode()
        attributes = dict(part.split("=", 1) for part in line.strip()[len("subject="):].split(","))
        for attribute in SIGNER_NAME_ATTRIBUTES:
            if attributes.get(attribute):
                return attributes[attribute]
    return str(dictionary.get("/Name", ""))


def openssl_time(text):
    """A time openssl prints ("Dec 29 08:48:41 2026 GMT"), as the host does."""
    moment = datetime.datetime.strptime(text.replace("  ", " "), "%b %d %H:%M:%S %Y GMT")
    return moment.strftime("%Y-%m-%dT%H:%M:%S+00:00")


def token_time(token):
    printed = openssl("ts", "-reply", "-in", "/dev/stdin", "-token_in", "-text", data=token).decode()
    return openssl_time(re.search(r"Time stamp: (.+?)(\.\d+)? GMT", printed).group(1) + " GMT")


def embedded_token(value):
    """The time-stamp token among the signer's unsigned attributes."""
    (_, content_info), = make_signed.elements(value)
    _, (_, signed_data) = make_signed.elements(content_info)
    parts = make_signed.elements(make_signed.elements(signed_data)[0][1])
    (_, signer_info), = make_signed.elements(parts[-1][1])
    for tag, body in make_signed.elements(signer_info):
        if tag != 0xA1:
            continue
        for _, attribute in make_signed.elements(body):
            (oid_tag, oid), (_, values) = make_signed.elements(attribute)
            if make_signed.der(oid_tag, oid).hex().upper() == TIME_STAMP_TOKEN:
                return make_signed.der(*make_signed.elements(values)[0])
    return None


def pdf_date(text):
    match = re.match(r"D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(Z|[+-]\d{2}'\d{2}'?)?", text)
    year, month, day, hour, minute, second, zone = match.groups()
    offset = "+00:00" if zone in (None, "Z") else "%s%s:%s" % (zone[0], zone[1:3], zone[4:6])
    return "%s-%s-%sT%s:%s:%s%s" % (year, month, day, hour, minute, second, offset)


def cms_printed(value):
    """openssl's print of CMS data; None for contents that are none
    (placeholders)."""
    try:
        return openssl("cms", "-inform", "DER", "-cmsout", "-print", data=value).decode()
    except subprocess.CalledProcessError:
        return None


def signing_date(value, dictionary, time_stamp):
    printed = cms_printed(value)
    if time_stamp:
        return token_time(value) if printed is not None else "-"
    if printed is not None:
        token = embedded_token(value)
        if token is not None:
            return token_time(token)
        signing_time = re.search(r"signingTime.*?(?:UTCTIME|GENERALIZEDTIME):(.+? GMT)", printed, re.S)
        if signing_time is not None:
            return openssl_time(signing_time.group(1))
    return pdf_date(str(dictionary["/M"])) if "/M" in dictionary else "-"


def expected_lines(path):
    with pikepdf.open(path) as pdf:
        fields = signature_fields(pdf)
        signed, unsigned = [], []
        for name, field in fields:
            value = field.get("/V")
            if isinstance(value, pikepdf.Dictionary):
                ranges = value.get("/ByteRange")
                start = (int(ranges[0]) + int(ranges[1])) & 0xFFFFFFFF if ranges is not None else 0
                signed.append((start, field))
            else:
                unsigned.append((name, field))
        signed.sort(key=lambda item: item[0])
        unsigned.sort(key=lambda item: item[0].encode("utf-16-be"))
        lines = []
        for _, field in signed + unsigned:
            types = kind(field)
            line = [str(number) for number in types] + [str(visible(field))]
            if types[1] < 0:
                lines.append("\t".join(line + ["-"] * 6))
                continue
            dictionary = field.V
            contents = bytes(dictionary.Contents)
            value = der_value(contents)
            line += [units(signer_name(value, dictionary)),
                     signing_date(value, dictionary, types[0] == 5), contents.hex().upper()]
            if types[2] < 0:
                lines.append("\t".join(line + ["-"] * 3))
                continue
            for key in ("/Location", "/Reason", "/ContactInfo"):
                line.append(units(str(dictionary.get(key, ""))))
            lines.append("\t".join(line))
        return lines


def read(lines_path):
    blocks = {}
    current = None
    with open(lines_path, encoding="ascii") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("file "):
                current = blocks.setdefault(line[len("file "):], [])
            else:
                current.append(line)
    failures = 0
    for path, lines in blocks.items():
        expected = expected_lines(path)
        if lines != expected:
            failures += 1
            print("%s:" % path)
            for index in range(max(len(lines), len(expected))):
                ours = lines[index] if index < len(lines) else "(none)"
                theirs = expected[index] if index < len(expected) else "(none)"
                if ours != theirs:
                    print("  field %d:\n    host %s\n    peer %s" % (index, ours[:400], theirs[:400]))
    print("%d files, %d fields read as pikepdf and openssl read them; %d files differ" % (
        len(blocks), sum(len(lines) for lines in blocks.values()), failures))
    return 1 if failures else 0


def make(out):
    for extra in ([], ["--extra"]):
        subprocess.run([sys.executable, os.path.join(HERE, "..", "data", "signatures", "make_signed.py"), out]
                       + extra, check=True)
    pdf = pikepdf.new()
    pdf.add_blank_page()
    pdf.save(os.path.join(out, "unsigned.pdf"))
    return 0


def main():
    if sys.argv[1] == "make":
        return make(sys.argv[2])
    if sys.argv[1] == "read":
        return read(sys.argv[2])
    return 2


if __name__ == "__main__":
    sys.exit(main())

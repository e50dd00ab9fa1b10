#!/usr/bin/env python3
"""Writes signed PDF files into the folder given, for the signature-field
tests (run at test time; needs python3 and openssl):

    plain.pdf      one approval signature (adbe.pkcs7.detached, SHA-256)
    cades.pdf      one signature with CAdES attributes (ETSI.CAdES.detached)
    sha1.pdf       one signature digested with SHA-1
    mdp1.pdf ... mdp3.pdf  a certification signature of DocMDP /P 1 to 3
    timestamp.pdf  a document time stamp (ETSI.RFC3161) by openssl ts -reply
    two.pdf        two signatures, the second in an incremental update over
                   the first, by a second signer
    fields.pdf     an unsigned field, an invisible signature and a visible one
    wrapped.pdf    a signature whose /Contents digits are wrapped in lines
    encrypted.pdf  plain.pdf encrypted by qpdf (AES-128, empty user
                   password) before it is signed
    many.pdf       with --many COUNT, only this: COUNT signatures, each in an
                   update of its own, for the benchmark
    names-ou.pdf, names-o.pdf, names-email.pdf, noattr.pdf, stamped.pdf
                   with --extra, only these (listed in MANIFEST-extra):
                   signers whose certificates name them by organizational
                   unit, organization or e-mail address alone; a signature
                   without signed attributes, its /M in local time; one
                   with a time-stamp token embedded in its signer's
                   unsigned attributes

The placeholders of /ByteRange and /Contents are written first, the byte
range patched in once the file is complete, and the value openssl makes over
the signed bytes written into the placeholder. MANIFEST lists each file's
fields in signing order as "file field kind permissions". The certificates
come from ../cvrnsig/make_fixtures.sh (signer.pem, second.pem, tsa.pem).

Usage: make_signed.py FOLDER [--many COUNT | --extra]
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RANGE_SLOT = b"[0 0000000000 0000000000 0000000000]"
VALUE_BYTES = 8192


class Writer:
    """A PDF file written revision by revision with classic tables."""

    def __init__(self):
        self.data = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        self.offsets = {}
        self.size = 1
        self.prev = None

    def obj(self, number, body):
        self.offsets[number] = len(self.data)
        self.data += b"%d 0 obj\n%s\nendobj\n" % (number, body)
        self.size = max(self.size, number + 1)

    def end_revision(self):
        xref = len(self.data)
        self.data += b"xref\n"
        if self.prev is None:
            self.data += b"0 1\n0000000000 65535 f \n"
        for number in sorted(self.offsets):
            self.data += b"%d 1\n%010d 00000 n \n" % (number, self.offsets[number])
        prev = b"" if self.prev is None else b" /Prev %d" % self.prev
        self.data += b"trailer\n<< /Size %d /Root 1 0 R%s >>\nstartxref\n%d\n%%%%EOF\n" % (self.size, prev, xref)
        self.prev = xref
        self.offsets = {}


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def cms_value(folder, signed, options):
    path = os.path.join(folder, "signed.bin")
    with open(path, "wb") as f:
        f.write(signed)
    signer = options.get("signer", "signer.pem")
    key = options.get("key", "key.pem")
    out = os.path.join(folder, "value.der")
    command = ["openssl", "cms", "-sign", "-binary", "-in", path, "-signer", os.path.join(folder, signer),
               "-inkey", os.path.join(folder, key), "-outform", "DER", "-out", out]
    command += options.get("cms", [])
    run(*command)
    with open(out, "rb") as f:
        value = f.read()
    return with_time_stamp(folder, value) if options.get("stamped") else value


def der(tag, body):
    """One DER element: tag, definite length, body."""
    size = len(body)
    if size < 0x80:
        length = bytes([size])
    else:
        digits = size.to_bytes((size.bit_length() + 7) // 8, "big")
        length = bytes([0x80 | len(digits)]) + digits
    return bytes([tag]) + length + body


def elements(body):
    """The (tag, contents) of the DER elements one after another in body."""
    found, at = [], 0
    while at < len(body):
        tag, size, at = body[at], body[at + 1], at + 2
        if size & 0x80:
            count = size & 0x7F
            size, at = int.from_bytes(body[at:at + count], "big"), at + count
        found.append((tag, body[at:at + size]))
        at += size
    return found


TIME_STAMP_TOKEN_OID = bytes.fromhex("060B2A864886F70D010910020E")


def with_time_stamp(folder, value):
    """CMS signed data with the token of a local time-stamping authority over
    its signer's signature value added as an unsigned attribute, as
    signatures with embedded time stamps carry it."""
    (_, content_info), = elements(value)
    oid, (_, signed_data) = elements(content_info)
    parts = elements(elements(signed_data)[0][1])
    (_, signer_info), = elements(parts[-1][1])
    fields = elements(signer_info)
    signature = next(body for tag, body in fields if tag == 0x04)
    token = token_value(folder, signature)
    attribute = der(0x30, TIME_STAMP_TOKEN_OID + der(0x31, token))
    fields.append((0xA1, attribute))
    signer_info = der(0x30, b"".join(der(tag, body) for tag, body in fields))
    parts[-1] = (0x31, signer_info)
    signed_data = der(0x30, b"".join(der(tag, body) for tag, body in parts))
    return der(0x30, der(*oid) + der(0xA0, signed_data))


def token_value(folder, signed):
    path = os.path.join(folder, "signed.bin")
    with open(path, "wb") as f:
        f.write(signed)
    query = os.path.join(folder, "query.tsq")
    token = os.path.join(folder, "token-value.der")
    run("openssl", "ts", "-query", "-data", path, "-sha256", "-cert", "-out", query)
    run("openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"), "-queryfile", query,
        "-inkey", os.path.join(folder, "tsa.key"), "-signer", os.path.join(folder, "tsa.pem"),
        "-token_out", "-out", token)
    with open(token, "rb") as f:
        return f.read()


def sign(pdf, folder, options, slot=None):
    """Patches a placeholder (the last of the file unless slot gives its
    position): byte range, then value."""
    data = pdf.data
    slot = data.rindex(RANGE_SLOT) if slot is None else slot
    start = data.index(b"/Contents <", slot) + len(b"/Contents ")
    end = data.index(b">", start) + 1
    ranges = b"[0 %010d %010d %010d]" % (start, end, len(data) - end)
    data[slot:slot + len(RANGE_SLOT)] = ranges
    signed = bytes(data[:start] + data[end:])
    value = token_value(folder, signed) if options.get("kind") == "timestamp" else cms_value(folder, signed, options)
    digits = value.hex().upper().encode()
    width = end - start - 2
    hole = data[start + 1:end - 1]
    assert len(digits) <= VALUE_BYTES * 2
    if options.get("wrapped"):
        # The digits in lines of 64, the line ends taken from the padding.
        lines = [digits[i:i + 64] for i in range(0, len(digits), 64)]
        digits = b"\n".join(lines)
    assert len(digits) <= width and set(hole) <= set(b"0\n")
    data[start + 1:start + 1 + len(digits)] = digits
    data[start + 1 + len(digits):end - 1] = b"0" * (width - len(digits))


def signature_dict(options):
    kind = options.get("kind", "approval")
    if kind == "timestamp":
        head = b"/Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter /ETSI.RFC3161"
    else:
        sub = b"ETSI.CAdES.detached" if "-cades" in options.get("cms", []) else b"adbe.pkcs7.detached"
        head = b"/Type /Sig /Filter /Adobe.PPKLite /SubFilter /" + sub
        head += b" /M (%s) /Name (Name Entry) /Reason (Testing) /Location (Here)" % options.get(
            "m", b"D:20240102030405Z")
        if "contact" in options:
            head += b" /ContactInfo (%s)" % options["contact"]
    if kind == "certification":
        head += (b" /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams "
                 b"<< /Type /TransformParams /P %d /V /1.2 >> >>]" % options["permissions"])
    digits = VALUE_BYTES * 2
    if options.get("wrapped"):
        # Room for one line end after every 64 digits.
        digits += VALUE_BYTES * 2 // 64
        value = b"\n".join([b"0" * 64] * (VALUE_BYTES * 2 // 64)) + b"\n"
    else:
        value = b"0" * digits
    return b"<< " + head + b" /ByteRange " + RANGE_SLOT + b" /Contents <" + value + b"> >>"


PAGE = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [%s] >>"


def widget(name, sig, rect, page=3):
    v = b"" if sig is None else b" /V %d 0 R" % sig
    return b"<< /FT /Sig /T (%s) /Type /Annot /Subtype /Widget /F 132 /Rect [%s] /P %d 0 R%s >>" % (
        name, rect, page, v)


def catalog(fields, perms=None):
    extra = b"" if perms is None else b" /Perms << /DocMDP %d 0 R >>" % perms
    refs = b" ".join(b"%d 0 R" % n for n in fields)
    return b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /SigFlags 3 >>%s >>" % (refs, extra)


def single(folder, name, options, manifest, kind_name):
    """One page, one signature field Sig1 (object 4) with value 5."""
    pdf = Writer()
    perms = 5 if options.get("kind") == "certification" else None
    pdf.obj(1, catalog([4], perms))
    pdf.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.obj(3, PAGE % b"4 0 R")
    pdf.obj(4, widget(b"Sig1", 5, b"20 20 120 60"))
    pdf.obj(5, signature_dict(options))
    pdf.end_revision()
    sign(pdf, folder, options)
    save(folder, name, pdf)
    manifest.append(b"%s Sig1 %s %d" % (name.encode(), kind_name, options.get("permissions", 0)))


def incremental(folder, name, count, manifest):
    """Signature after signature, each in an update of its own."""
    pdf = Writer()
    pdf.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    fields = []
    next_number = 4
    for index in range(count):
        field, value = next_number, next_number + 1
        next_number += 2
        fields.append(field)
        pdf.obj(1, catalog(fields))
        pdf.obj(3, PAGE % b" ".join(b"%d 0 R" % n for n in fields))
        label = b"Sig%d" % (index + 1)
        pdf.obj(field, widget(label, value, b"0 0 0 0"))
        second = index % 2 == 1
        options = {"signer": "second.pem", "key": "key2.pem"} if second else {}
        pdf.obj(value, signature_dict(options))
        pdf.end_revision()
        sign(pdf, folder, options)
        manifest.append(b"%s %s approval 0" % (name.encode(), label))
    save(folder, name, pdf)


def fields_file(folder, manifest):
    pdf = Writer()
    pdf.obj(1, catalog([4, 6, 7]))
    pdf.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.obj(3, PAGE % b"4 0 R 6 0 R 7 0 R")
    pdf.obj(4, widget(b"Hidden", 5, b"0 0 0 0"))
    pdf.obj(5, signature_dict({}))
    pdf.obj(6, widget(b"Empty", None, b"150 20 250 60"))
    pdf.obj(7, widget(b"Visible", 8, b"20 20 120 60"))
    pdf.obj(8, signature_dict({}))
    pdf.end_revision()
    # Two placeholders in one revision: the earlier is signed first, so that
    # the later one's byte range covers its final value.
    sign(pdf, folder, {}, pdf.data.index(RANGE_SLOT))
    sign(pdf, folder, {})
    manifest.append(b"fields.pdf Hidden approval 0")
    manifest.append(b"fields.pdf Visible approval 0")
    manifest.append(b"fields.pdf Empty unsigned 0")
    save(folder, "fields.pdf", pdf)


class Bytes:
    """A file's bytes, for sign()."""

    def __init__(self, data):
        self.data = data


def encrypted_file(folder, manifest):
    """plain.pdf's form encrypted by qpdf (AES-128, empty user password),
    then signed: ISO 32000 leaves the signature's /Contents unencrypted."""
    pdf = Writer()
    pdf.obj(1, catalog([4]))
    pdf.obj(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    pdf.obj(3, PAGE % b"4 0 R")
    pdf.obj(4, widget(b"Sig1", 5, b"20 20 120 60"))
    # qpdf writes the zeros of the usual slot as "0": numbers this wide keep
    # room for the patched range.
    pdf.obj(5, signature_dict({}).replace(RANGE_SLOT, b"[0 1000000000 1000000000 1000000000]"))
    pdf.end_revision()
    clear = os.path.join(folder, "clear.pdf")
    save(folder, "clear.pdf", pdf)
    out = os.path.join(folder, "encrypted.pdf")
    run("qpdf", "--object-streams=disable", "--static-id", "--encrypt", "", "owner", "128", "--use-aes=y",
        "--", clear, out)
    os.remove(clear)
    with open(out, "rb") as f:
        data = bytearray(f.read())
    slot = data.index(b"/ByteRange [") + len(b"/ByteRange ")
    end = data.index(b"]", slot) + 1
    assert end - slot >= len(RANGE_SLOT)
    data[slot:end] = RANGE_SLOT + b" " * (end - slot - len(RANGE_SLOT))
    signed = Bytes(data)
    sign(signed, folder, {}, slot)
    save(folder, "encrypted.pdf", signed)
    manifest.append(b"encrypted.pdf Sig1 approval 0")


def extra_files(folder, manifest):
    """Signers named by each of the attributes a signer's name is taken
    from, and the sources of a signing date: the signing-time attribute
    (the other files), an embedded time stamp, and /M with an offset."""
    for name, subject in (("names-ou", "/OU=Signing Unit/O=Calvorin Tests"), ("names-o", "/O=Organisation Only"),
                          ("names-email", "/emailAddress=signer@example.test")):
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
            os.path.join(folder, name + ".key"), "-out", os.path.join(folder, name + ".pem"), "-days", "30",
            "-subj", subject)
        single(folder, name + ".pdf", {"signer": name + ".pem", "key": name + ".key"}, manifest, b"approval")
    single(folder, "noattr.pdf", {"cms": ["-noattr"], "m": b"D:20240102030405-05'30'", "contact": b"Desk 7"},
           manifest, b"approval")
    single(folder, "stamped.pdf", {"stamped": True, "cms": ["-noattr"]}, manifest, b"approval")


def save(folder, name, pdf):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(pdf.data)


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    for part in ("cms", "ts"):
        run("sh", os.path.join(HERE, "..", "cvrnsig", "make_fixtures.sh"), folder, part)
    manifest = []
    if len(sys.argv) > 3 and sys.argv[2] == "--many":
        incremental(folder, "many.pdf", int(sys.argv[3]), manifest)
        return
    if len(sys.argv) > 2 and sys.argv[2] == "--extra":
        extra_files(folder, manifest)
        with open(os.path.join(folder, "MANIFEST-extra"), "wb") as f:
            f.write(b"\n".join(manifest) + b"\n")
        return
    single(folder, "plain.pdf", {}, manifest, b"approval")
    single(folder, "cades.pdf", {"cms": ["-cades"]}, manifest, b"approval")
    single(folder, "sha1.pdf", {"cms": ["-md", "sha1"]}, manifest, b"approval")
    for p in (1, 2, 3):
        single(folder, "mdp%d.pdf" % p, {"kind": "certification", "permissions": p}, manifest,
               b"certification")
    single(folder, "timestamp.pdf", {"kind": "timestamp"}, manifest, b"timestamp")
    single(folder, "wrapped.pdf", {"wrapped": True}, manifest, b"approval")
    incremental(folder, "two.pdf", 2, manifest)
    fields_file(folder, manifest)
    encrypted_file(folder, manifest)
    with open(os.path.join(folder, "MANIFEST"), "wb") as f:
        f.write(b"\n".join(manifest) + b"\n")


if __name__ == "__main__":
    main()

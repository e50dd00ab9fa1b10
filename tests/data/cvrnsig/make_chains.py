#!/usr/bin/env python3
"""Writes certificate hierarchies for the certificate-store tests into the
folder given, each certificate as NAME.der and NAME.pem, each key as
NAME.key (PEM):

    root, inter, leaf        a root, an intermediate and a leaf, linked by
                             subject and authority key identifiers
    rollover1, rollover2     two CAs of one name ("Rollover CA") with other
                             keys, both issued by root; rolled, a leaf of
                             the second key
    cross, rootb, crossed    rootb's name and key certified by root (cross);
                             crossed, a leaf of rootb's key
    lookalike, lookleaf      a CA "CN=Example, O=CA" and its leaf
                             "CN=Example, O=A": equal simple names, other
                             Names
    loopx, loopy, looped     two CAs that issue each other, and a leaf of
                             loopx
    printable, utf8          a CA whose subject is a PrintableString and a
                             leaf that names it by a UTF8String of the same
                             text, neither with key identifiers
    serial                   a certificate of serial number 0x0A1B
    twin1, twin2             two certificates with one issuer and serial
                             number and other keys
"""

import datetime
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.name import _ASN1Type
from cryptography.x509.oid import NameOID

START = datetime.datetime(2024, 1, 1)
END = datetime.datetime(2044, 1, 1)


def name(common, organisation=None, kind=_ASN1Type.UTF8String):
    attributes = [x509.NameAttribute(NameOID.COMMON_NAME, common, kind)]
    if organisation is not None:
        attributes.append(x509.NameAttribute(NameOID.ORGANIZATION_NAME, organisation))
    return x509.Name(attributes)


class Maker:
    def __init__(self, folder):
        self.folder = folder
        self.keys = {}
        self.names = {}

    def key(self, label):
        if label not in self.keys:
            self.keys[label] = ec.generate_private_key(ec.SECP256R1())
        return self.keys[label]

    def make(self, label, subject, key, issuer_name, issuer_key, serial, ca=True, key_ids=True, issuer_key_id=True):
        """issuer_key_id names the issuer's key in the authority key
        identifier (the issuer key's public part)."""
        builder = (x509.CertificateBuilder().subject_name(subject).issuer_name(issuer_name)
                   .public_key(self.key(key).public_key()).serial_number(serial)
                   .not_valid_before(START).not_valid_after(END)
                   .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
        if ca:
            builder = builder.add_extension(
                x509.KeyUsage(digital_signature=True, content_commitment=False, key_encipherment=False,
                              data_encipherment=False, key_agreement=False, key_cert_sign=True, crl_sign=True,
                              encipher_only=False, decipher_only=False), critical=True)
        if key_ids:
            builder = builder.add_extension(x509.SubjectKeyIdentifier.from_public_key(self.key(key).public_key()),
                                            critical=False)
            if issuer_key_id:
                builder = builder.add_extension(
                    x509.AuthorityKeyIdentifier.from_issuer_public_key(self.key(issuer_key).public_key()),
                    critical=False)
        certificate = builder.sign(self.key(issuer_key), hashes.SHA256())
        with open(os.path.join(self.folder, label + ".der"), "wb") as f:
            f.write(certificate.public_bytes(serialization.Encoding.DER))
        with open(os.path.join(self.folder, label + ".pem"), "wb") as f:
            f.write(certificate.public_bytes(serialization.Encoding.PEM))
        with open(os.path.join(self.folder, key + ".key"), "wb") as f:
            f.write(self.key(key).private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                serialization.NoEncryption()))
        return certificate


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    m = Maker(folder)
    root, inter = name("Test Root", "Calvorin Tests"), name("Test Intermediate", "Calvorin Tests")
    m.make("root", root, "root", root, "root", 1)
    m.make("inter", inter, "inter", root, "root", 2)
    m.make("leaf", name("Leaf", "Calvorin Tests"), "leaf", inter, "inter", 3, ca=False)

    rollover = name("Rollover CA", "Calvorin Tests")
    m.make("rollover1", rollover, "rollover1", root, "root", 4)
    m.make("rollover2", rollover, "rollover2", root, "root", 5)
    m.make("rolled", name("Rolled Leaf"), "rolled", rollover, "rollover2", 6, ca=False)

    rootb = name("Root B", "Calvorin Tests")
    m.make("rootb", rootb, "rootb", rootb, "rootb", 7)
    m.make("cross", rootb, "rootb", root, "root", 8)
    m.make("crossed", name("Crossed Leaf"), "crossed", rootb, "rootb", 9, ca=False)

    lookalike = name("Example", "CA")
    m.make("lookalike", lookalike, "lookalike", lookalike, "lookalike", 10)
    m.make("lookleaf", name("Example", "A"), "lookleaf", lookalike, "lookalike", 11, ca=False)

    loopx, loopy = name("Loop X"), name("Loop Y")
    m.make("loopx", loopx, "loopx", loopy, "loopy", 12)
    m.make("loopy", loopy, "loopy", loopx, "loopx", 13)
    m.make("looped", name("Looped Leaf"), "looped", loopx, "loopx", 14, ca=False)

    printable = name("Printable CA", kind=_ASN1Type.PrintableString)
    m.make("printable", printable, "printable", printable, "printable", 15, key_ids=False)
    m.make("utf8", name("UTF8 Leaf"), "utf8", name("Printable CA"), "printable", 16, ca=False, key_ids=False)

    m.make("serial", name("Serial"), "serial", root, "root", 0x0A1B, ca=False)
    m.make("twin1", name("Twin"), "twin1", root, "root", 17, ca=False)
    m.make("twin2", name("Twin"), "twin2", root, "root", 17, ca=False)


if __name__ == "__main__":
    main()

# Writes, into the folder given, leaf certificates signed by the CA there
# (ca.pem, ca.key): names of several string types, multi-valued RDNs, the
# characters RFC 4514 escapes, a NUL inside a value, with subject and
# authority key identifiers, CRL distribution points and authority
# information access.
import datetime
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.name import _ASN1Type
from cryptography.x509.oid import AuthorityInformationAccessOID, NameOID

folder = sys.argv[1]
with open(folder + "/ca.pem", "rb") as f:
    ca = x509.load_pem_x509_certificate(f.read())
with open(folder + "/ca.key", "rb") as f:
    ca_key = serialization.load_pem_private_key(f.read(), None)

A = x509.NameAttribute
UID = x509.ObjectIdentifier("0.9.2342.19200300.100.1.1")
NAMES = {
    "bmp-teletex": [
        [A(NameOID.COUNTRY_NAME, "CH")],
        [A(NameOID.COMMON_NAME, "Zo\u00eb \u03a9mega", _ASN1Type.BMPString)],
        # ASCII only: python3-cryptography writes and reads a TeletexString as
        # UTF-8, where it holds Latin-1 text (as openssl and this library
        # read it).
        [A(NameOID.COMMON_NAME, "Mueller Teletex", _ASN1Type.T61String)],
    ],
    "multi-valued": [
        [A(NameOID.COMMON_NAME, "Alice"), A(UID, "a1")],
        [A(NameOID.ORGANIZATION_NAME, "b"), A(NameOID.DOMAIN_COMPONENT, "example")],
        [A(NameOID.EMAIL_ADDRESS, "alice@example.test")],
    ],
    "escapes": [
        [A(NameOID.COMMON_NAME, ' lead,+"\\<>;#=trail ')],
        [A(NameOID.ORGANIZATION_NAME, "#hash, Doe\r\nJohn")],
        [A(NameOID.SURNAME, "Doe"), A(NameOID.TITLE, "Dr")],
    ],
    "nul": [
        [A(NameOID.COMMON_NAME, "before\x00after")],
        [A(NameOID.ORGANIZATION_NAME, "O")],
    ],
}

for number, (stem, rdns) in enumerate(NAMES.items(), start=2):
    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.RelativeDistinguishedName(rdn) for rdn in rdns])
    uri = x509.UniformResourceIdentifier
    builder = (
        x509.CertificateBuilder()
        .subject_name(name)
        .issuer_name(ca.subject)
        .public_key(key.public_key())
        .serial_number(number * 0x10001)
        .not_valid_before(datetime.datetime(2024, 2, 29, 12, 0, 0))
        .not_valid_after(datetime.datetime(2049, 12, 31, 23, 59, 59))
        .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), False)
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(ca.public_key()), False)
        .add_extension(
            x509.CRLDistributionPoints([
                x509.DistributionPoint([uri("ldap://ldap.example.test/" + stem),
                                        uri("https://crl.example.test/" + stem + ".crl")], None, None, None)
            ]), False)
        .add_extension(
            x509.AuthorityInformationAccess([
                x509.AccessDescription(AuthorityInformationAccessOID.CA_ISSUERS,
                                       uri("http://ca.example.test/ca.cer")),
                x509.AccessDescription(AuthorityInformationAccessOID.OCSP, uri("http://ocsp.example.test/" + stem)),
            ]), False)
    )
    certificate = builder.sign(ca_key, hashes.SHA256())
    with open("%s/%s.der" % (folder, stem), "wb") as f:
        f.write(certificate.public_bytes(serialization.Encoding.DER))

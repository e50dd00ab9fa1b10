# Writes (DER, to standard output) a self-signed certificate whose subject has
# a BMPString, a TeletexString and a UTF8String common name, with a
# certificate policy of 2.25 and a 128-bit UUID arc and a validity that ends
# after 2049 (a GeneralizedTime).
import datetime
import sys
import uuid

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.name import _ASN1Type
from cryptography.x509.oid import NameOID

key = ec.generate_private_key(ec.SECP256R1())
name = x509.Name([
    x509.NameAttribute(NameOID.COMMON_NAME, "Zo\u00eb \u03a9mega Bmp", _ASN1Type.BMPString),
    x509.NameAttribute(NameOID.COMMON_NAME, "M\u00fcller Teletex", _ASN1Type.T61String),
    x509.NameAttribute(NameOID.COMMON_NAME, "\u0141\u00f3d\u017a UTF8", _ASN1Type.UTF8String),
])
policy = x509.ObjectIdentifier("2.25.%d" % uuid.UUID("f81d4fae-7dec-11d0-a765-00a0c91e6bf6").int)
certificate = (
    x509.CertificateBuilder()
    .subject_name(name)
    .issuer_name(name)
    .public_key(key.public_key())
    .serial_number(12345)
    .not_valid_before(datetime.datetime(2024, 2, 29, 12, 0, 0))
    .not_valid_after(datetime.datetime(2061, 3, 1, 23, 59, 58))
    .add_extension(x509.CertificatePolicies([x509.PolicyInformation(policy, None)]), False)
    .sign(key, hashes.SHA256())
)
sys.stdout.buffer.write(certificate.public_bytes(serialization.Encoding.DER))

# Writes, for every DER certificate named, the subject and issuer names as
# python3-cryptography reads them: one line per relative distinguished
# name, "subject" or "issuer" and then each attribute in stored order as
# the dotted type, ":" and the value's UTF-8 in hexadecimal.
import sys

from cryptography import x509

for path in sys.argv[1:]:
    with open(path, "rb") as f:
        certificate = x509.load_der_x509_certificate(f.read())
    lines = []
    for which, name in (("subject", certificate.subject), ("issuer", certificate.issuer)):
        for rdn in name.rdns:
            pairs = ["%s:%s" % (a.oid.dotted_string, a.value.encode("utf-8", "surrogatepass").hex())
                     for a in rdn]
            lines.append(which + " " + " ".join(pairs))
    sys.stdout.write(path + "\n" + "\n".join(lines) + "\n\n")

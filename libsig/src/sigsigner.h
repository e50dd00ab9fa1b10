// The octets by which a SignerInfo's identifier names a certificate, shared
// by the signed data's own certificates and the certificate stores.
#pragma once

#include "cvrnsig/sigcertificate.h"
#include "cvrnsig/sigdatavalue.h"

namespace SIG {

// What a signer identifier names its certificate by: the key identifier
// ([0] subjectKeyIdentifier, tag number 0) or the DER of an
// issuerAndSerialNumber.
struct TSignerOctets {
    bool byKey = false;
    TBytes octets;
};

// The identifier's octets; false when it is missing or cannot be encoded.
bool SignerIdentifierOctets(const CDataValue* identifier, TSignerOctets& wanted);
// Whether the candidate's octets of the same kind equal the wanted ones.
bool NamesCertificate(const TSignerOctets& wanted, const CCertificate& candidate);

}  // namespace SIG

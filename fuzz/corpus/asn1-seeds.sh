#!/bin/sh
# Writes the seeds of the asn1 fuzz target: a few roots of ca-certificates
# (RSA and elliptic-curve keys), leaf certificates with key identifiers, CRL
# distribution points, authority information access and names that need
# escaping, CMS signed data in DER (one signer, two signers, a signer by key
# identifier) and streamed BER, a time-stamp token, and the certificate of
# names, times and a wide policy identifier, all as
# tests/data/cvrnsig/make_fixtures.sh makes them. Needs openssl,
# ca-certificates and python3-cryptography.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures="$here/../../tests/data/cvrnsig/make_fixtures.sh"
for part in roots cms names leaves ts; do sh "$fixtures" "$work" $part; done
mkdir -p "$here/asn1"
for root in ISRG_Root_X1 ISRG_Root_X2 Certum_Trusted_Network_CA GlobalSign_Root_CA; do
  cp "$work/roots/$root.der" "$here/asn1/root-$root.der"
done
for leaf in ldap-then-http escapes nul multi-valued; do cp "$work/leaves/$leaf.der" "$here/asn1/leaf-$leaf.der"; done
for name in plain.der noattr.der two.der keyid.der stream.ber; do cp "$work/$name" "$here/asn1/cms-$name"; done
cp "$work/token.der" "$here/asn1/tst-token.der"
cp "$work/names.der" "$here/asn1/names.der"

#!/bin/sh
# Makes one set of the signature library's oracle fixtures in the folder
# given (the tests run it into a temporary folder):
#   roots  every root certificate of the ca-certificates package as DER;
#   cms    a signer's key and certificate, and CMS signed data over 8 KB in
#          DER (plain, CAdES attributes, no attributes, signer by key
#          identifier, SHA-512, SHA-256, two signers, the second with
#          second.pem) and in BER with indefinite lengths (streamed);
#   names  the certificate of names, policies and times of make_names_cert.py;
#   leaves a CA and leaf certificates with key identifiers, CRL distribution
#          points and authority information access, made by openssl x509 and
#          by make_leaf_certs.py (names of several string types, multi-valued
#          RDNs, escaped characters, a NUL), in leaves/;
#   ts     a time-stamping authority (tsa.cnf, its key and certificate) and
#          the token of its reply for the content (token.der).
# dump_names.py writes the names of certificates as python3-cryptography
# reads them.
# Usage: make_fixtures.sh FOLDER roots|cms|names|leaves|ts
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)

content() {
  # Eight kilobytes of content, as a signed PDF's byte ranges hash to.
  awk 'BEGIN { for (i = 0; i < 128; i++) printf "%063d\n", i }' > "$out/content.bin"
}

case $2 in
roots)
  mkdir -p "$out/roots"
  for root in /usr/share/ca-certificates/mozilla/*.crt; do
    openssl x509 -in "$root" -outform DER -out "$out/roots/$(basename "$root" .crt).der"
  done
  ;;
names)
  python3 "$here/make_names_cert.py" > "$out/names.der"
  ;;
cms)
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/key.pem" -out "$out/signer.pem" \
    -days 30 -subj "/CN=Signer/O=Calvorin Tests" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/key2.pem" -out "$out/second.pem" \
    -days 30 -subj "/CN=Second Signer/O=Calvorin Tests" 2>/dev/null
  content
  sign() {
    target=$1
    shift
    openssl cms -sign -binary -in "$out/content.bin" -signer "$out/signer.pem" -inkey "$out/key.pem" \
      -nodetach -outform DER -out "$out/$target" "$@"
  }
  sign plain.der
  sign cades.der -cades
  sign noattr.der -noattr
  sign keyid.der -keyid
  sign sha512.der -md sha512
  sign sha256.der -md sha256
  sign two.der -signer "$out/second.pem" -inkey "$out/key2.pem"
  sign stream.ber -stream
  ;;
leaves)
  mkdir -p "$out/leaves"
  cd "$out/leaves"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 \
    -subj "/CN=Test CA/O=Calvorin Tests" 2>/dev/null
  openssl x509 -in ca.pem -outform DER -out ca.der
  # leaf NAME SUBJECT SERIAL EXTENSION...
  leaf() {
    name=$1
    subject=$2
    serial=$3
    shift 3
    printf '%s\n' "$@" > "$name.cnf"
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -set_serial "$serial" -days 10 \
      -extfile "$name.cnf" -outform DER -out "$name.der" 2>/dev/null
  }
  leaf ldap-then-http "/C=CH/O=Example, Inc./CN=Leaf" 0x00FF00112233445566778899AABBCCDDEEFF01 \
    "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid,issuer" \
    "crlDistributionPoints=URI:ldap://ldap.example.test/cn=CA?certificateRevocationList,URI:http://crl.example.test/ca.crl" \
    "authorityInfoAccess=OCSP;URI:http://ocsp.example.test,caIssuers;URI:http://ca.example.test/ca.cer"
  leaf ldap-only "/O=Example/OU=Signing" 7 \
    "crlDistributionPoints=URI:ldap://ldap.example.test/cn=CA" \
    "authorityInfoAccess=caIssuers;URI:http://ca.example.test/ca.cer"
  python3 "$here/make_leaf_certs.py" .
  ;;
ts)
  cat > "$out/tsa.cnf" <<END
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
serial = $out/tsaserial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
END
  echo 01 > "$out/tsaserial"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/tsa.key" -out "$out/tsa.pem" -days 30 \
    -subj "/CN=Test TSA" -addext "extendedKeyUsage=critical,timeStamping" 2>/dev/null
  content
  openssl ts -query -data "$out/content.bin" -sha512 -cert -out "$out/request.tsq" 2>/dev/null
  openssl ts -reply -config "$out/tsa.cnf" -queryfile "$out/request.tsq" -inkey "$out/tsa.key" \
    -signer "$out/tsa.pem" -out "$out/reply.tsr" 2>/dev/null
  openssl ts -reply -in "$out/reply.tsr" -token_out -out "$out/token.der" 2>/dev/null
  ;;
esac

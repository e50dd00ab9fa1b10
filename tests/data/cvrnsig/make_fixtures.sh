#!/bin/sh
# Makes one set of the signature library's oracle fixtures in the folder
# given (the tests run it into a temporary folder):
#   roots  every root certificate of the ca-certificates package as DER;
#   cms    a signer's key and certificate, and CMS signed data over 8 KB in
#          DER (plain, CAdES attributes, no attributes, signer by key
#          identifier, SHA-512) and in BER with indefinite lengths (streamed);
#   names  the certificate of names, policies and times of make_names_cert.py.
# Usage: make_fixtures.sh FOLDER roots|cms|names
set -eu
out=$1
mkdir -p "$out"
case $2 in
roots)
  mkdir -p "$out/roots"
  for root in /usr/share/ca-certificates/mozilla/*.crt; do
    openssl x509 -in "$root" -outform DER -out "$out/roots/$(basename "$root" .crt).der"
  done
  ;;
names)
  python3 "$(dirname "$0")/make_names_cert.py" > "$out/names.der"
  ;;
cms)
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/key.pem" -out "$out/signer.pem" \
    -days 30 -subj "/CN=Signer/O=Calvorin Tests" 2>/dev/null
  # Eight kilobytes of content, as a signed PDF's byte ranges hash to.
  awk 'BEGIN { for (i = 0; i < 128; i++) printf "%063d\n", i }' > "$out/content.bin"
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
  sign stream.ber -stream
  ;;
esac

#!/bin/sh
# Makes the TLS test certificates in the folder given (made afresh for each
# test run, so that none expires in the tree): a CA and, signed by it,
# server certificates for "localhost", for another name, for the address
# 127.0.0.1 and an expired one; a self-signed "localhost" certificate; a
# client certificate with its PKCS#12 (password "secret") and DER forms; an
# encrypted copy of the client key (password "secret").
set -eu
out=$1
mkdir -p "$out"
cd "$out"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key" 2>/dev/null; }
signed() {  # name subject days [extension]
  key "$1"
  openssl req -new -key "$1.key" -subj "$2" -out "$1.csr"
  if [ $# -ge 4 ]; then
    printf '%s\n' "$4" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days "$3" \
      -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  else
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days "$3" -out "$1.pem" 2>/dev/null
  fi
}

key ca
openssl req -x509 -key ca.key -subj /CN=Test-CA -days 3650 -out ca.pem
signed localhost /CN=localhost 365 "subjectAltName=DNS:localhost"
signed wrongname /CN=elsewhere.test 365 "subjectAltName=DNS:elsewhere.test"
signed address /CN=loopback 365 "subjectAltName=IP:127.0.0.1"
# notAfter a day before notBefore: expired from the start.
signed expired /CN=localhost -1 "subjectAltName=DNS:localhost"
key selfsigned
openssl req -x509 -key selfsigned.key -subj /CN=localhost -days 365 -addext "subjectAltName=DNS:localhost" \
  -out selfsigned.pem
signed client /CN=client 365 "extendedKeyUsage=clientAuth"
openssl pkcs12 -export -in client.pem -inkey client.key -certfile ca.pem -passout pass:secret -out client.p12
openssl x509 -in client.pem -outform DER -out client.der
openssl pkey -in client.key -outform DER -out client.key.der
openssl pkey -in client.key -aes256 -passout pass:secret -out client.enc.key

#!/bin/sh
# Makes the seeds of the pdfcrypt fuzz target: a cipher byte (0 RC4, 1
# AES-128, 2 AES-256), a read-size byte, then stream data encrypted with the
# target's file key for object 5 generation 0. Needs openssl (package
# openssl) and xxd (package xxd).
set -e
cd "$(dirname "$0")"
mkdir -p pdfcrypt
file_key=0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20
object=0500000000
rc4_key=$(printf '%s' "${file_key%????????????????????????????????}$object" | xxd -r -p | openssl md5 -binary | xxd -p)
aes_key=$(printf '%s' "${file_key%????????????????????????????????}${object}73416c54" | xxd -r -p | openssl md5 -binary | xxd -p)
iv=000102030405060708090a0b0c0d0e0f
seed() {  # name, header bytes, openssl arguments
  name=$1 header=$2
  shift 2
  { printf '%s' "$header" | xxd -r -p; "$@"; } >pdfcrypt/$name
}
text='BT /F1 12 Tf 72 712 Td (A stream of a page) Tj ET'
printf '%s' "$text" >/tmp/pdfcrypt-plain
seed rc4 0010 openssl enc -rc4 -K "$rc4_key" -provider legacy -provider default -in /tmp/pdfcrypt-plain
seed aes128 0107 sh -c "printf '%s' $iv | xxd -r -p; openssl enc -aes-128-cbc -K $aes_key -iv $iv -in /tmp/pdfcrypt-plain"
seed aes256 0240 sh -c "printf '%s' $iv | xxd -r -p; openssl enc -aes-256-cbc -K $file_key -iv $iv -in /tmp/pdfcrypt-plain"
seed aes256-empty 0200 sh -c "printf '%s' $iv | xxd -r -p; openssl enc -aes-256-cbc -K $file_key -iv $iv </dev/null"
rm -f /tmp/pdfcrypt-plain

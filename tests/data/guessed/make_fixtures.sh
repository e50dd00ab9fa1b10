#!/bin/sh
# Makes the fixtures of the guessed-text tests: groff.pdf (groff -Tps, then
# ps2pdf: a CFF subset with Differences and no ToUnicode map) and names.pdf
# (make_names.py).
set -e
cd "$(dirname "$0")"
groff -Tps groff.tr | ps2pdf - groff.pdf
/usr/bin/python3 make_names.py

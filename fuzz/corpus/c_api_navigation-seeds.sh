#!/bin/sh
# Writes the seeds of the c_api_navigation fuzz target: the navigation
# check's four turned pages with an outline of every destination kind built
# on them, its damaged outlines (tests/native/check_navigation.py), and the
# navigation model's fixtures (tests/data/navigation/navigation.py). Needs
# python3-pikepdf and a built c_api_navigation (its path the first argument).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_navigation"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_navigation.py" make "$work"
/usr/bin/python3 "$here/../../tests/data/navigation/navigation.py" make "$work"
"$1" build "$work/pages.pdf" "$out/built.pdf"
for name in next-self next-ring dests-kids-cycle nav next-cycle first-root; do
  cp "$work/$name.pdf" "$out/$name.pdf"
done

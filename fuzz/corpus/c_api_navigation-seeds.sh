#!/bin/sh
# Writes the seeds of the c_api_navigation fuzz target: the navigation
# check's four turned pages with an outline of every destination kind built
# on them, its damaged outlines (tests/native/check_navigation.py), and the
# navigation model's fixtures (tests/data/navigation/navigation.py); the
# links of every kind the links check builds on the same pages, and a file
# in full screen with viewer preferences (tests/native/check_links.py).
# Needs python3-pikepdf and built c_api_navigation and c_api_links (their
# paths the first and second arguments).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$here/c_api_navigation"
mkdir -p "$out"
/usr/bin/python3 "$here/../../tests/native/check_navigation.py" make "$work"
/usr/bin/python3 "$here/../../tests/data/navigation/navigation.py" make "$work"
"$1" build "$work/pages.pdf" "$out/built.pdf"
/usr/bin/python3 "$here/../../tests/native/check_links.py" make "$work"
"$2" build "$work/pages.pdf" "$out/links.pdf"
cp "$work/settings-13.pdf" "$out/settings-full-screen.pdf"
for name in next-self next-ring dests-kids-cycle nav next-cycle first-root; do
  cp "$work/$name.pdf" "$out/$name.pdf"
done

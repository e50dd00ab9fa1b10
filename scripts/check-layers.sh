#!/usr/bin/env bash
# Fails when a zidive folder includes a header of a folder above it. The
# folders' order is the one zidive/CMakeLists.txt builds them in; an include
# may reach its own folder or a lower one, except for the pairs listed below.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=$(sed -n 's/^set(CVRN_ZIDIVE_LAYERS \(.*\)$/\1/p' zidive/CMakeLists.txt)
[ -n "$layers" ] || { echo "check-layers: no layer list in zidive/CMakeLists.txt" >&2; exit 2; }
declare -A rank
i=0
for layer in $layers; do rank[$layer]=$i; i=$((i + 1)); done

# Upward includes allowed for now, as "including file: included folder", each
# with its reason.
allowed=(
  # The filter factory configures the image codecs from the image's size and
  # colour space; the views it uses need nothing above the object layer.
  "zidive/src/file/pdffilter.cpp: color"
  "zidive/src/file/pdffilter.cpp: image"
)

status=0
while IFS= read -r file; do
  from=$(sed -E 's#^zidive/(src|include/zidive)/([a-z]+)/.*#\2#' <<<"$file")
  [ -n "${rank[$from]:-}" ] || { echo "$file: folder '$from' is not in the layer list"; status=1; continue; }
  while IFS= read -r to; do
    [ -n "$to" ] || continue
    [ -n "${rank[$to]:-}" ] || { echo "$file: includes from unknown folder '$to'"; status=1; continue; }
    (( rank[$to] <= rank[$from] )) && continue
    [[ " ${allowed[*]} " == *" $file: $to "* ]] && continue
    echo "$file: includes from '$to', a folder above '$from'"
    status=1
  done < <(sed -nE 's#^\s*\#\s*include\s+"(zidive/)?([a-z]+)/[^"]+\.h".*#\2#p' "$file" | grep -v -x -e radeze -e cvrntiff -e cvrnxml -e cvrnxmp -e cvrndoc || true)
done < <(git ls-files 'zidive/src/*/*' 'zidive/include/zidive/*/*' | grep -E '\.(cpp|h)$')
[ $status -eq 0 ] && echo "check-layers: every zidive include runs down"
exit $status

#!/usr/bin/env bash
# Fails when a zidive folder includes a header of a folder above it, in any
# form: "color/x.h" (a private header), "zidive/color/x.h" or
# <zidive/color/x.h> (a public one), or a path relative to the including file
# ("../color/x.h", "../../src/color/x.h"). The folders' order is the one
# zidive/CMakeLists.txt builds them in; an include may reach its own folder or
# a lower one, except where zidive/CMakeLists.txt lets a source reach up
# (cvrn_layer_reaches_up). The compiler refuses the other forms as well, but
# cannot refuse a relative include, which is found beside the including file:
# each folder's build runs this script with that folder as its argument.
#
# Usage: check-layers.sh [folder...]   (no folder: every tracked zidive file)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake_list=zidive/CMakeLists.txt
layers=$(sed -n 's/^set(CVRN_ZIDIVE_LAYERS \(.*\)$/\1/p' $cmake_list)
[ -n "$layers" ] || { echo "check-layers: no layer list in $cmake_list" >&2; exit 2; }
declare -A rank
i=0
for layer in $layers; do rank[$layer]=$i; i=$((i + 1)); done

# Upward includes allowed, as "zidive/<source> <folder>".
declare -A allowed
while read -r source folders; do
  for folder in $folders; do allowed["zidive/$source $folder"]=1; done
done < <(sed -nE 's/^cvrn_layer_reaches_up\(zidive [a-z]+ (\S+) ([a-z ]+)\)$/\1 \2/p' $cmake_list)

# Libraries outside zidive that any folder may include.
declare -A outside=([radeze]=1 [cvrntiff]=1 [cvrnxml]=1 [cvrnxmp]=1 [cvrndoc]=1 [cvrnsig]=1)

# Folders built apart from the layers, for the Java binding's natives: each
# sees its own headers and the libraries outside zidive only, and no layer
# sees it.
declare -A apart=([jcommon]=1)

# The zidive folder a resolved path lies in, or nothing.
folder_of() {
  [[ $1 =~ ^zidive/(src|include/zidive)/([a-z]+)/ ]] && echo "${BASH_REMATCH[2]}"
  return 0
}

if [ $# -gt 0 ]; then
  for folder in "$@"; do
    [ -n "${rank[$folder]:-}" ] || { echo "check-layers: '$folder' is not in the layer list" >&2; exit 2; }
  done
  files() { for folder in "$@"; do find "zidive/src/$folder" "zidive/include/zidive/$folder" -type f 2>/dev/null; done; }
else
  files() { git ls-files 'zidive/src/*/*' 'zidive/include/zidive/*/*'; }
fi

status=0
report() {
  echo "$1"
  status=1
}
while IFS= read -r file; do
  from=$(folder_of "$file")
  [ -n "${rank[$from]:-}${apart[$from]:-}" ] || { report "$file: folder '$from' is not in the layer list"; continue; }
  dir=$(dirname "$file")
  while IFS= read -r include; do
    quote=${include:0:1}
    path=${include:1:-1}
    to=""
    if [ "$quote" = '"' ] && { [[ $path == .* ]] || [ -e "$dir/$path" ]; }; then
      # Found beside the including file first.
      to=$(folder_of "$(realpath -m --relative-to=. "$dir/$path")")
      [ -n "$to" ] || [[ $path != .* ]] || { report "$file: \"$path\" leaves zidive's folders"; continue; }
    elif [[ $path == zidive/*/* ]]; then
      to=${path#zidive/}
      to=${to%%/*}
      [ -n "${rank[$to]:-}${apart[$to]:-}" ] || { report "$file: includes from unknown folder 'zidive/$to'"; continue; }
    elif [[ $path == */* ]]; then
      to=${path%%/*}
      [ -z "${outside[$to]:-}" ] || continue
      if [ -z "${rank[$to]:-}${apart[$to]:-}" ]; then
        [ "$quote" = '<' ] || report "$file: includes from unknown folder '$to'"
        continue
      fi
    fi
    [ -n "$to" ] || continue
    if [ -n "${apart[$from]:-}${apart[$to]:-}" ]; then
      [ "$to" = "$from" ] || report "$file: includes $include, across the folder apart '${apart[$from]:+$from}${apart[$to]:+$to}'"
      continue
    fi
    (( rank[$to] <= rank[$from] )) && continue
    [ -n "${allowed["$file $to"]:-}" ] && continue
    report "$file: includes $include, from '$to', a folder above '$from'"
  done < <(sed -nE 's/^\s*#\s*include\s*(<[^>]+>|"[^"]+").*/\1/p' "$file")
done < <(files "$@" | grep -E '\.(cpp|h|inc)$')
[ $status -eq 0 ] && echo "check-layers: every include of zidive${1:+ ($*)} runs down"
exit $status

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
# The folders outside zidive that it builds on, and the Java binding, which
# reaches the library through the C interface only, include none of zidive's
# headers, in any of these forms.
#
# Usage: check-layers.sh [folder...]   (no folder: every tracked file of
# zidive and of the folders outside it)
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

# Folders outside zidive that see none of it.
declare -A unseeing=([radeze]=1 [libtiff]=1 [libxml]=1 [libxmp]=1 [libdoc]=1 [libsig]=1 [native/java]=1)

# The zidive folder a resolved path lies in, or nothing.
folder_of() {
  [[ $1 =~ ^zidive/(src|include/zidive)/([a-z]+)/ ]] && echo "${BASH_REMATCH[2]}"
  return 0
}

if [ $# -gt 0 ]; then
  for folder in "$@"; do
    [ -n "${rank[$folder]:-}${unseeing[$folder]:-}" ] ||
      { echo "check-layers: '$folder' is neither in the layer list nor outside zidive" >&2; exit 2; }
  done
  files() {
    for folder in "$@"; do
      if [ -n "${unseeing[$folder]:-}" ]; then
        find "$folder" -type f
      else
        find "zidive/src/$folder" "zidive/include/zidive/$folder" -type f 2>/dev/null
      fi
    done
  }
else
  files() { git ls-files 'zidive/src/*/*' 'zidive/include/zidive/*/*' "${!unseeing[@]}"; }
fi

status=0
report() {
  echo "$1"
  status=1
}
# The includes of file, each as written with its quotes.
includes_of() {
  sed -nE 's/^\s*#\s*include\s*(<[^>]+>|"[^"]+").*/\1/p' "$1"
}

# Reports each include of file, a file outside zidive, that reaches one of
# zidive's headers.
check_unseeing() {
  local file=$1 dir include quote path
  dir=$(dirname "$file")
  while IFS= read -r include; do
    quote=${include:0:1}
    path=${include:1:-1}
    if [ "$quote" = '"' ] && { [[ $path == .* ]] || [ -e "$dir/$path" ]; }; then
      [[ $(realpath -m --relative-to=. "$dir/$path") != zidive/* ]] || report "$file: includes $include, a header of zidive"
    elif [[ $path == zidive/* ]] || { [ "$quote" = '"' ] && [ -n "${rank[${path%%/*}]:-}" ]; }; then
      report "$file: includes $include, a header of zidive"
    fi
  done < <(includes_of "$file")
}

while IFS= read -r file; do
  if [[ $file != zidive/* ]]; then
    check_unseeing "$file"
    continue
  fi
  from=$(folder_of "$file")
  [ -n "${rank[$from]:-}" ] || { report "$file: folder '$from' is not in the layer list"; continue; }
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
      [ -n "${rank[$to]:-}" ] || { report "$file: includes from unknown folder 'zidive/$to'"; continue; }
    elif [[ $path == */* ]]; then
      to=${path%%/*}
      [ -z "${outside[$to]:-}" ] || continue
      if [ -z "${rank[$to]:-}" ]; then
        [ "$quote" = '<' ] || report "$file: includes from unknown folder '$to'"
        continue
      fi
    fi
    [ -n "$to" ] || continue
    (( rank[$to] <= rank[$from] )) && continue
    [ -n "${allowed["$file $to"]:-}" ] && continue
    report "$file: includes $include, from '$to', a folder above '$from'"
  done < <(includes_of "$file")
done < <(files "$@" | grep -E '\.(cpp|h|inc)$')
[ $status -eq 0 ] && echo "check-layers: the includes${1:+ of $*} run down zidive's layers, and none from outside zidive reaches in"
exit $status

#!/usr/bin/env bash
# Runs the C hosts' CTest entries of the release build (c_api_*, or those whose name matches $1) under valgrind's
# memcheck, by hand (far too slow for CI): each entry's command runs as CTest would, with every program of the build
# in it replaced by a wrapper that puts the first $VALGRIND_RUNS (default 3), then every $VALGRIND_EVERY-th (default
# 20), call of each mode under valgrind and the rest natively, so that the entries walking every document check a
# spread of them; of the entries split into shares only the first runs, $VALGRIND_JOBS (default 4) at once. Each
# valgrind run writes build/release/valgrind/logs/<host>.<pid>.log; the script ends listing the runs that reported an
# error (uninitialised value, invalid access, definite leak, bad system call argument) or left a file or socket it
# opened itself open at exit, and fails if one did.
# Build first: cmake --preset release -DCVRN_BUILD_UNIT_TESTS=OFF && cmake --build build/release -j 5
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release
pattern=${1:-^c_api_}
sweep=$build/valgrind
rm -rf "$sweep"
mkdir -p "$sweep/bin" "$sweep/logs" "$sweep/counts" "$sweep/entries"

# The wrapper of a host: the mode is the first argument that is not a path.
wrap() {
  local host=$1 name
  name=$(basename "$host")
  cat >"$sweep/bin/$name" <<EOF
#!/usr/bin/env bash
mode=none
for argument in "\$@"; do
  case \$argument in */*) ;; *) mode=\$argument; break ;; esac
done
count=$sweep/counts/$name.\$mode
runs=\$(flock "\$count.lock" bash -c 'n=\$(cat "\$0" 2>/dev/null || echo 0); echo \$((n + 1)) >"\$0"; echo \$n' "\$count")
if [ "\$runs" -ge "${VALGRIND_RUNS:-3}" ] && [ \$((runs % ${VALGRIND_EVERY:-20})) -ne 0 ]; then
  exec "$host" "\$@"
fi
exec valgrind --error-exitcode=99 --track-origins=yes --errors-for-leak-kinds=definite --show-leak-kinds=definite \\
  --leak-check=full --track-fds=yes \\
  --log-file="$sweep/logs/$name.%p.log" "$host" "\$@"
EOF
  chmod +x "$sweep/bin/$name"
}

ctest --test-dir "$build" --show-only=json-v1 >"$sweep/tests.json"
jq -c --arg pattern "$pattern" '.tests[] | select((.name | test($pattern)) and (.name | test("\\.share[1-9][0-9]*$") | not))
  | {name, command}' "$sweep/tests.json" >"$sweep/entries.jsonl"
# A host: an argument, or a -DNAME= value, that is a program of the build (not its library).
host_of() {
  local path=$1
  [[ $path =~ ^-D[A-Z]+= ]] && path=${path#*=}
  [[ $path == "$build"/* && $path != *.so* ]] && [ -f "$path" ] && [ -x "$path" ] && echo "$path"
}
for host in $(jq -r '.command[]' "$sweep/entries.jsonl" | sort -u | while read -r argument; do
  host_of "$argument" || true
done); do
  wrap "$host"
done

# Runs one entry (a JSON line) with every host path replaced by its wrapper.
run_entry() {
  local entry=$1 name
  name=$(jq -r .name <<<"$entry")
  mapfile -t command < <(jq -r '.command[]' <<<"$entry")
  for index in "${!command[@]}"; do
    local argument=${command[index]} host
    if host=$(host_of "$argument"); then
      command[index]=${argument%"$host"}$sweep/bin/$(basename "$host")
    fi
  done
  if "${command[@]}" >"$sweep/entries/$name.log" 2>&1; then
    echo "passed: $name"
  else
    echo "FAILED: $name (see $sweep/entries/$name.log)"
  fi
}
export -f run_entry host_of
export sweep build
tr '\n' '\0' <"$sweep/entries.jsonl" | xargs -0 -n 1 -P "${VALGRIND_JOBS:-4}" bash -c 'run_entry "$0"'

# What every log says: valgrind's banner, the heap's summary, the files the host was started with.
banner="== (Memcheck|Copyright|Using|Parent PID)|HEAP SUMMARY|in use at exit|inherited from parent|descriptor [0-9]+:$"
status=0
for log in "$sweep"/logs/*.log; do
  if ! grep -q "ERROR SUMMARY: 0 errors" "$log" ||
    grep -A 1 -E "^==[0-9]+== Open (file descriptor|AF_)" "$log" | grep -qE "^==[0-9]+== +at 0x"; then
    echo "== $log"
    sed -n '/^==[0-9]*== [A-Z][a-z]/,/^==[0-9]*== $/p' "$log" | grep -vE "$banner" | head -80
    status=1
  fi
done
echo "$(ls "$sweep"/logs | wc -l) valgrind runs: $([ $status = 0 ] && echo clean || echo 'errors above')"
exit $status

#!/usr/bin/env bash
# The CI run: checks the formatting of the tracked sources and that zidive's
# includes run down its layers, builds the tests and the fuzz targets in one
# clang build (AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors), then runs through CTest every test binary as a few shards with the
# export check, the replays of the inputs the fuzz targets once failed on, and
# the fuzz targets for a short while from their seed corpora. Then the
# library as it ships: the release preset (g++) is built without the
# GoogleTest programs, which the sanitizer build runs, but for the
# comparisons with outside tools over the glyphs of the installed fonts and
# over every document of the tests and the manuals (zidive_corpus_tests),
# and runs the other entries: those comparisons and the ones of the C hosts
# with outside tools (label oracle), which run in the release build alone
# (they spend their time reading every glyph, or every document of the
# tests and the manuals, several times faster in optimised code), the
# export checks, the C hosts and the Java binding's tests. The release build
# is then installed into a new prefix, against which the example host is
# built and run (scripts/check-install.sh). Ends with the
# time and the processor time each stage took and the slowest CTest entries.
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache finds the objects of a build of the same sources in any folder:
# paths under the source root are hashed relative to it, and the build
# folder is not hashed.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

stages=()
# The processor time (user and system, in hundredths of a second) of the
# processes this shell has waited for, into cpu_centis: the second line of
# the times builtin, which must run in this shell (a subshell counts its own
# children).
cpu_file=$(mktemp)
children_cpu() {
  times >"$cpu_file"
  cpu_centis=$(awk 'NR == 2 { s = 0; for (i = 1; i <= 2; ++i) { split($i, t, "m"); s += t[1] * 60 + t[2] } printf "%d", s * 100 }' "$cpu_file")
}
# Runs a stage and records its time and the processor time it took (which
# tells what the stage takes on a machine with fewer cores), that of a
# failing stage too.
stage() {
  local name=$1 start=$SECONDS cpu status=0 note=""
  shift
  children_cpu
  cpu=$cpu_centis
  "$@" || status=$?
  [ $status -eq 0 ] || note=" (failed: $status)"
  children_cpu
  stages+=("$(printf '%-16s %4d s  cpu %5d s%s' "$name" $((SECONDS - start)) $(((cpu_centis - cpu) / 100)) "$note")")
  return $status
}
# Each CTest run writes its entries' times into a JUnit file of its own.
junit=()
run_ctest() {
  local file=$PWD/build/junit-$1.xml
  shift
  junit+=("$file")
  rm -f "$file"
  ctest "$@" --output-junit "$file"
}
summary() {
  local status=$?
  rm -f "$cpu_file"
  echo "== stage times =="
  printf '%s\n' "${stages[@]}"
  [ ${#junit[@]} -eq 0 ] || python3 scripts/slowest-tests.py 10 "${junit[@]}" || true
  return $status
}
trap summary EXIT

# A stage runs on the left of || (stage), where set -e stops
# nothing: each check's status is returned itself. Batches of files are
# checked side by side.
format_check() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 -P "$(nproc)" -n 64 clang-format --dry-run -Werror || return
  bash scripts/check-layers.sh
}

jobs=$(nproc)
# GoogleTest prints the failures alone: the output of a failing shard, which
# CTest shows, then holds its failures and not hundreds of passing cases.
export GTEST_BRIEF=1
# Seconds of fuzzing per core: the fuzz runs take about the same time on a
# machine of any size.
fuzz_budget=$((30 * jobs))
replays='*FuzzRegression*'
stage dependencies bash scripts/install-deps.sh
stage format-check format_check
stage configure cmake --preset ci -DCVRN_FUZZ_BUDGET=$fuzz_budget
stage build cmake --build --preset ci
# The replays run apart from the other tests so that their time shows.
GTEST_FILTER="-$replays" stage tests run_ctest tests --preset ci -j "$jobs" -LE 'fuzz|oracle'
GTEST_FILTER="$replays" stage fuzz-replays run_ctest fuzz-replays --preset ci -j "$jobs" -L gtest
stage fuzz-runs run_ctest fuzz-runs --preset ci -j "$jobs" -L fuzz
stage release-config cmake --preset release -DCVRN_BUILD_UNIT_TESTS=OFF
stage release-build cmake --build --preset release
stage release-tests run_ctest release-tests --preset release -j "$jobs"
stage install-check bash scripts/check-install.sh build/release

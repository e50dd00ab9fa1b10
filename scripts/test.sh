#!/usr/bin/env bash
# The CI run: checks the formatting of the tracked sources and that zidive's
# includes run down its layers, builds the tests and the fuzz targets in one
# clang build (AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors), then runs through CTest every test binary as a few shards with the
# export check, the replays of the inputs the fuzz targets once failed on, and
# the fuzz targets for a short while from their seed corpora. Then the
# library as it ships: the release preset (g++) is built and its unit tests
# run (the comparisons with outside tools, label oracle, stay with the
# sanitizer build), and it is installed into a new prefix, against which the
# example host is built and run (scripts/check-install.sh). Ends with the
# time each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=()
# Runs a stage and records its time, that of a failing stage too.
stage() {
  local name=$1 start=$SECONDS status=0 note=""
  shift
  "$@" || status=$?
  [ $status -eq 0 ] || note=" (failed: $status)"
  stages+=("$(printf '%-16s %4d s%s' "$name" $((SECONDS - start)) "$note")")
  return $status
}
summary() {
  local status=$?
  echo "== stage times =="
  printf '%s\n' "${stages[@]}"
  return $status
}
trap summary EXIT

format_check() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
  bash scripts/check-layers.sh
}

jobs=$(nproc)
replays='*FuzzRegression*'
stage dependencies bash scripts/install-deps.sh
stage format-check format_check
stage configure cmake --preset ci
stage build cmake --build --preset ci
# The replays run apart from the other tests so that their time shows.
stage tests env GTEST_FILTER="-$replays" ctest --preset ci -j "$jobs" -LE fuzz
stage fuzz-replays env GTEST_FILTER="$replays" ctest --preset ci -j "$jobs" -L gtest
stage fuzz-runs ctest --preset ci -j "$jobs" -L fuzz
stage release-config cmake --preset release
stage release-build cmake --build --preset release
stage release-tests ctest --preset release -j "$jobs" -LE oracle
stage install-check bash scripts/check-install.sh build/release

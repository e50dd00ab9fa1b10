#!/usr/bin/env bash
# The CI run: checks the formatting of the tracked sources, builds the tests
# and the fuzz targets in one clang build (AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors), then runs through CTest
# every test binary as a few shards, the export check and each fuzz target for
# a short while from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
fi

cmake --preset ci
cmake --build --preset ci
ctest --preset ci -j "$(nproc)"

#!/usr/bin/env bash
# Builds under AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"

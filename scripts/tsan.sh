#!/usr/bin/env bash
# The tests that run threads, under ThreadSanitizer: builds the test programs
# that hold them in the tsan preset (clang, its own build folder, no fuzz
# targets; of the GoogleTest programs only the sources whose text names such
# a test) and runs them through the tsan test preset, which picks them by
# name. A data race, a lock-order inversion or any other report of the
# sanitizer fails the test that caused it.
# Parallelism follows CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache finds the objects of a build of the same sources in any folder.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
# A failing entry shows its failures and reports alone (as in scripts/test.sh).
export GTEST_BRIEF=1

cmake --preset tsan
cmake --build --preset tsan --target radeze_tests zidive_tests c_api_tests c_api_frame c_api_documents c_api_copy jni_tests
ctest --preset tsan -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"

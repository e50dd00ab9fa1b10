#!/usr/bin/env bash
# Installs missing packages, configures and builds the library.
# Usage: scripts/build.sh [preset]   (default: release)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"

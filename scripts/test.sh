#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite:
# scripts/test.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
dir=${1:-build}
shift || true
bash scripts/build.sh "$dir" -DORVANTA_TESTS=ON "$@"
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300

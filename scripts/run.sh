#!/usr/bin/env bash
# Installs what is needed, builds the app package and runs the example app in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DORVANTA_TESTS=OFF
exec build/Orvanta.app/Orvanta --flow examples/flows/main.yaml --screenshots build/screenshots \
  --report build/screenshots/report.xml --timeout 120 "$@"

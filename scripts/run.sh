#!/usr/bin/env bash
# Installs what is needed, builds the app package and runs the example app in it with its flow.
# The app's data stays under build/, and the last line says how the flow went and where its
# screenshots and report are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DORVANTA_TESTS=OFF
status=0
build/Orvanta.app/Orvanta --flow examples/flows/main.yaml --data-dir build/data \
  --screenshots build/screenshots --report build/screenshots/report.xml --timeout 120 "$@" ||
  status=$?
if [ "$status" -eq 0 ]; then
  outcome="passed"
else
  outcome="failed with status $status"
fi
echo "run.sh: the example flow $outcome; screenshots in build/screenshots/, report in build/screenshots/report.xml"
exit "$status"

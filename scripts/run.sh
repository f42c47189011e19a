#!/usr/bin/env bash
# Installs what is needed, builds the app package and runs the example app in it with every one of
# its flows, four at a time, each in an app process of its own with a fresh data container (a
# temporary folder, never the user's home). The last line says how the flows went and where their
# screenshots, report and page are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DORVANTA_TESTS=OFF
out=build/screenshots
rm -rf "$out"
status=0
build/Orvanta.app/Orvanta --flow examples/flows --jobs 4 --screenshots "$out" \
  --report "$out/report.xml" --report-html "$out/report.html" --timeout 120 "$@" || status=$?
if [ "$status" -eq 0 ]; then
  outcome="passed"
else
  outcome="failed with status $status"
fi
echo "run.sh: the example flows $outcome; screenshots in $out/<flow>/, report $out/report.xml," \
  "page $out/report.html"
exit "$status"

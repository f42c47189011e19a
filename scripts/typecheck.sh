#!/usr/bin/env bash
# Type-checks the example app's bundle against the script API's declarations (types/orvanta.d.ts)
# with TypeScript from tools/ (scripts/install-deps.sh installs it): scripts/typecheck.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tsc=tools/node_modules/.bin/tsc
[ -x "$tsc" ] || { echo "typecheck: $tsc is missing: run scripts/install-deps.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The compiler takes scripts by their extension; the bundle keeps the package's name for it.
cp examples/main.jsbundle "$work/main.js"
cat >"$work/tsconfig.json" <<JSON
{
  "compilerOptions": {
    "allowJs": true, "checkJs": true, "noEmit": true, "strict": true, "noImplicitAny": false, "useUnknownInCatchVariables": false,
    "target": "es2022", "lib": ["es2022"], "types": []
  },
  "files": ["main.js", "$PWD/types/orvanta.d.ts"]
}
JSON
"$tsc" -p "$work/tsconfig.json" && echo "typecheck: the example app matches types/orvanta.d.ts"

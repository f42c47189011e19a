#!/usr/bin/env bash
# Type-checks the example app's bundle against the declarations of host (types/orvanta.d.ts) with
# TypeScript from tools/: scripts/typecheck.sh [WORK_DIR]. The bundle is plain JavaScript, checked
# as such (checkJs); it is copied under a .js name, the only one the compiler reads as a script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$root/build/typecheck}"
tsc="$root/tools/node_modules/.bin/tsc"
if [ ! -x "$tsc" ]; then
  echo "typecheck: TypeScript is not installed in tools/; run scripts/install-deps.sh" >&2
  exit 1
fi
mkdir -p "$work"
cp "$root/examples/main.jsbundle" "$work/main.js"
cat >"$work/tsconfig.json" <<JSON
{
  "compilerOptions": {
    "noEmit": true, "allowJs": true, "checkJs": true,
    "strict": true, "noImplicitAny": false, "useUnknownInCatchVariables": false,
    "target": "ES2022", "lib": ["ES2022", "WebWorker"], "types": []
  },
  "files": ["$root/types/orvanta.d.ts", "$work/main.js"]
}
JSON
"$tsc" -p "$work/tsconfig.json"

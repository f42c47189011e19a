#!/usr/bin/env bash
# The one list of Debian packages the shell needs to build, run, test and benchmark, and the npm
# tools its tests use.
# Both README commands and CI call this; it is safe to run again. With --fuzz it also installs
# clang and its libFuzzer runtime, which only CI's fuzzing step needs.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libjavascriptcoregtk-4.1-dev libglib2.0-dev
  libssl-dev libsqlite3-dev uuid-dev nlohmann-json3-dev libyaml-cpp-dev
  libcurl4-openssl-dev libfreetype-dev libicu-dev
  libcairo2-dev libpango1.0-dev libturbojpeg0-dev libpng-dev zlib1g-dev fonts-noto-cjk fonts-noto-cjk-extra
  fonts-noto-core fonts-noto-color-emoji
  libvips-dev libheif-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-pil nodejs
  chromium
)
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-dev)
# Debian's nodejs comes without npm, which other builds of Node.js carry; npm installs the tools.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The npm tools the tests use (tools/package.json), at the versions its lock file pins; installed
# again only when the lock file has changed since.
tools="$(dirname "$0")/../tools"
if [ ! "$tools/node_modules/.package-lock.json" -nt "$tools/package-lock.json" ]; then
  npm ci --prefix "$tools" --no-audit --no-fund --loglevel=error
fi

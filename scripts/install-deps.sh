#!/usr/bin/env bash
# Installs every Debian package (and the two npm packages) the build and the tests need.
# Idempotent: installs only what is missing. Uses sudo when not run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libclhep-dev libboost-dev libboost-program-options-dev libxerces-c-dev libeigen3-dev libgsl-dev
  libfann-dev libpq-dev postgresql liblog4cpp5-dev zlib1g-dev libzstd-dev liblz4-dev
  liblzma-dev libxxhash-dev libdeflate-dev
  libxml2-utils librsvg2-bin chromium
  python3 python3-clang libclang-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# node and npm may come from another packaging than Debian's: ask for the commands.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "install-deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The independent reader of ROOT files used by the tests (no native add-ons are built).
jsroot_dir="$here/.deps/node"
if [ ! -f "$jsroot_dir/node_modules/jsroot/package.json" ]; then
  echo "install-deps: installing the npm package jsroot into $jsroot_dir"
  mkdir -p "$jsroot_dir"
  npm install --silent --no-audit --no-fund --ignore-scripts --prefix "$jsroot_dir" jsroot@7.11.2 >/dev/null
fi

# The browser driver of the event display's page tests, run against Debian's Chromium (its
# install scripts, which would download a browser of their own, are not run).
if [ ! -f "$jsroot_dir/node_modules/playwright-core/package.json" ]; then
  echo "install-deps: installing the npm package playwright-core into $jsroot_dir"
  mkdir -p "$jsroot_dir"
  npm install --silent --no-audit --no-fund --ignore-scripts --prefix "$jsroot_dir" playwright-core@1.57.0 >/dev/null
fi

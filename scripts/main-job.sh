#!/usr/bin/env bash
# The main job: installs what is missing, builds, then simulates, reconstructs and summarises a
# few far-detector events with the embedded defaults (job/main.fcl). Outputs go to ./run/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
# shellcheck disable=SC1091
source "$here/build/setup.sh"
mkdir -p "$here/run"
cd "$here/run"
art -c main.fcl "$@"

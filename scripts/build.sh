#!/usr/bin/env bash
# Configures and builds the project in ./build (or $ONYX_BUILD_DIR).
# ONYX_TARGET=<target> builds only that target. Extra arguments go to CMake, e.g. scripts/build.sh -DONYX_SANITIZE=ON
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ONYX_BUILD_DIR:-$here/build}
jobs=${ONYX_JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths relative to the checkout, so every build directory and every clone shares cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$here}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j "$jobs" ${ONYX_TARGET:+--target "$ONYX_TARGET"}

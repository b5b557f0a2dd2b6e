#!/usr/bin/env bash
# Configures and builds the whole project into ./build (or the folder given); further
# arguments go to cmake's configure step (e.g. -DZORV_SANITIZE=ON).
#
#   tools/build.sh [--target NAME]... [build folder] [cmake arguments]
#
# --target builds only the targets named (and what they need) instead of everything.
# The compiler cache (ccache) is used when it is installed, unless ZORV_CCACHE=0: see
# tools/compiler-cache.sh for its folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
targets=()
while [ "${1:-}" = --target ]; do
  targets+=(--target "$2")
  shift 2
done
build="${1:-$top/build}"
shift || true
. "$top/tools/compiler-cache.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${zorv_launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

#!/usr/bin/env bash
# Configures and builds the whole project into ./build (or the folder given); further
# arguments go to cmake's configure step (e.g. -DZORV_SANITIZE=ON).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
shift || true
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"

#!/usr/bin/env bash
# Configures (once) and builds everything into build/; the program directory is build/bin.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j"$(nproc)"

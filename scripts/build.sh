#!/usr/bin/env bash
# Configures (once) and builds into build/; the program directory is build/bin.
#   scripts/build.sh               everything: programs, tests, benchmarks, man pages
#   scripts/build.sh TARGET...     only those targets (and what they need)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ $# -eq 0 ]; then
    cmake --build "$build" -j"$(nproc)"
else
    cmake --build "$build" -j"$(nproc)" --target "$@"
fi

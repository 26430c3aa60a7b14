#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors, and runs every
# test (windows on the offscreen platform).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DVESTOMARK_WERROR=ON >/dev/null
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 120
# A short fuzz run of the parsers that take outside text (skipped without clang).
"$root/scripts/fuzz.sh"

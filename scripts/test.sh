#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows on the offscreen platform).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 120
# A short fuzz run of the parsers that take outside text (skipped without clang).
"$root/scripts/fuzz.sh"

#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program directory and starts VESTOMARK there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/prepare-program-dir.sh"
bin="${VESTOMARK_BUILD_DIR:-$root/build}/bin"
cd "$bin"
exec ./VESTOMARK "$@"

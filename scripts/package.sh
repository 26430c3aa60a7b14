#!/usr/bin/env bash
# Builds the Debian package build/vestomark_<version>_<arch>.deb with CPack: the window with its
# launcher, the command line, the simulator, the desktop files, man pages and bash completion.
# Dependencies come from the programs (dpkg-shlibdeps) plus the fonts the windows are laid out for.
#   sudo dpkg -i build/vestomark_*.deb      # or: sudo apt install ./build/vestomark_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" vestomark_installed
cd "$build"
cpack --config CPackConfig.cmake
rm -rf _CPack_Packages

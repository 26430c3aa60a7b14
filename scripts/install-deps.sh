#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only what is missing).
#   scripts/install-deps.sh         everything: build, run, tests, fuzz run and package build
#   scripts/install-deps.sh --run   only what building and running the programs needs (scripts/run.sh)
set -euo pipefail

run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev libsqlcipher-dev libical-dev libbenchmark-dev
    fonts-liberation fonts-wqy-microhei fonts-dejavu-core
)
# The tests (offscreen and X windows, screenshots, fuzzing, network ports through ser2net), the install
# checks and the package build; strace and the sqlcipher shell for bench/store_faults.sh.
test_packages=(
    xvfb xauth x11-utils imagemagick ser2net
    clang clang-format libclang-rt-14-dev
    desktop-file-utils appstream librsvg2-bin groff-base dpkg-dev
    poppler-utils strace sqlcipher
)

packages=("${run_packages[@]}")
[ "${1:-}" = "--run" ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

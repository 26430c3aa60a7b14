#!/usr/bin/env bash
# Makes build/bin a ready program directory. Never overwrites a file that is already there:
# the schedule database, the window title file and the settings file are the operator's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${VESTOMARK_BUILD_DIR:-$root/build}/bin"
# The settings hold the database password: what is made here is the user's alone.
umask 077

[ -e "$bin/VureVevuDAR.mdb" ] || "$bin/vestomark-initdb" "$bin/VureVevuDAR.mdb"
[ -e "$bin/config.ini" ] || printf 'VESTOMARK' > "$bin/config.ini"
[ -e "$bin/vestomark.ini" ] || cp "$root/src/app/vestomark.ini" "$bin/vestomark.ini"

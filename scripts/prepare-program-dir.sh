#!/usr/bin/env bash
# Makes build/bin a ready program directory. Never overwrites a file that is already there:
# the schedule database, the window title file and the settings file are the operator's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${VESTOMARK_BUILD_DIR:-$root/build}/bin"

[ -e "$bin/VureVevuDAR.mdb" ] || "$bin/vestomark-initdb" "$bin/VureVevuDAR.mdb"
[ -e "$bin/config.ini" ] || printf 'VESTOMARK' > "$bin/config.ini"
if [ ! -e "$bin/vestomark.ini" ]; then
    cat > "$bin/vestomark.ini" <<'INI'
[database]
password=736

[ports]
COM1=/dev/ttyS0
COM2=/dev/ttyS1
COM3=/dev/ttyS2
COM4=/dev/ttyS3
COM5=/dev/ttyS4
INI
fi

#!/bin/sh
# CPU use of the main link's supervision against a ready and a silent simulated controller.
# Usage: measure-link-cpu.sh BUILD_BIN_DIR [SECONDS]
set -eu
bin=${1:?build bin directory}
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for mode in ready silent; do
    "$bin/vestomark-ctlsim" --link "$work/ctl" --mode "$mode" --log "$work/$mode.log" 2>/dev/null &
    sim=$!
    while [ ! -L "$work/ctl" ]; do sleep 0.05; done
    printf '%-6s ' "$mode"
    "$bin/vestomark-link-cpu" "$work/ctl" "$seconds"
    kill "$sim"
    wait "$sim" || true
    printf '       simulator saw %s frames\n' "$(wc -l < "$work/$mode.log")"
done

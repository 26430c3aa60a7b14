#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program directory and starts VESTOMARK there.
#   scripts/run.sh          the program on build/bin and its schedule database
#   scripts/run.sh --demo   the program in build/demo with the controller simulator behind COM1
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESTOMARK_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" --run
# Only what runs here: the window, the database tool, the command line and the simulator.
"$root/scripts/build.sh" VESTOMARK vestomark-initdb vestomark-cli vestomark-ctlsim
"$root/scripts/prepare-program-dir.sh"

if [ "${1:-}" != "--demo" ]; then
    cd "$build/bin"
    exec ./VESTOMARK "$@"
fi
shift

# A program directory of its own, so the demo never touches the operator's settings or schedule;
# made private, as every program directory.
umask 077
demo="$build/demo"
mkdir -p "$demo"
ln -f "$build/bin/VESTOMARK" "$demo/VESTOMARK" 2>/dev/null || cp -f "$build/bin/VESTOMARK" "$demo/VESTOMARK"
cp -f "$build/bin/corona.smf" "$demo/corona.smf"
[ -e "$demo/VureVevuDAR.mdb" ] || "$build/bin/vestomark-initdb" "$demo/VureVevuDAR.mdb"
[ -e "$demo/config.ini" ] || printf 'VESTOMARK (demo)' > "$demo/config.ini"
cat > "$demo/vestomark.ini" <<INI
[ports]
COM1=$demo/controller
INI
"$build/bin/vestomark-ctlsim" --link "$demo/controller" --mode ready --answer-all --log "$demo/controller.log" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$demo/controller" ] && break; sleep 0.1; done
echo "controller simulator on COM1 ($demo/controller); frames logged in $demo/controller.log"
cd "$demo"
./VESTOMARK "$@"

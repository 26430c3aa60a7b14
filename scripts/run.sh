#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program directory and starts VESTOMARK there.
#   scripts/run.sh          the program on build/bin and its schedule database
#   scripts/run.sh --demo   the program in build/demo with the controller simulator behind COM1
#   scripts/run.sh --demo --network
#                           the same, with COM1 a network port: ser2net on 127.0.0.1 (port 7001, or
#                           VESTOMARK_DEMO_PORT) in front of the simulator, reached by RFC 2217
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
network=no
if [ "${1:-}" = "--network" ]; then
    network=yes
    shift
    command -v ser2net >/dev/null || { echo "the network demo needs ser2net: sudo apt-get install ser2net" >&2; exit 1; }
fi

# A program directory of its own, so the demo never touches the operator's settings or schedule;
# made private, as every program directory.
umask 077
demo="$build/demo"
mkdir -p "$demo"
ln -f "$build/bin/VESTOMARK" "$demo/VESTOMARK" 2>/dev/null || cp -f "$build/bin/VESTOMARK" "$demo/VESTOMARK"
cp -f "$build/bin/corona.smf" "$demo/corona.smf"
[ -e "$demo/VureVevuDAR.mdb" ] || "$build/bin/vestomark-initdb" "$demo/VureVevuDAR.mdb"
[ -e "$demo/config.ini" ] || printf 'VESTOMARK (demo)' > "$demo/config.ini"
com1="$demo/controller"
if [ "$network" = yes ]; then
    port="${VESTOMARK_DEMO_PORT:-7001}"
    com1="rfc2217://127.0.0.1:$port"
fi
cat > "$demo/vestomark.ini" <<INI
[ports]
COM1=$com1
INI
"$build/bin/vestomark-ctlsim" --link "$demo/controller" --mode ready --answer-all --log "$demo/controller.log" &
sim=$!
server=""
trap 'kill $sim $server 2>/dev/null; wait $sim $server 2>/dev/null' EXIT
for _ in $(seq 50); do [ -e "$demo/controller" ] && break; sleep 0.1; done
if [ "$network" = yes ]; then
    # The box beside the controller, here on loopback: see the README's network ports.
    cat > "$demo/ser2net.yaml" <<YAML
connection: &controller
  accepter: telnet(rfc2217),tcp,127.0.0.1,$port
  connector: serialdev,$demo/controller,19200s81,local
YAML
    ser2net -n -u -c "$demo/ser2net.yaml" -P "$demo/ser2net.pid" &
    server=$!
fi
echo "controller simulator on COM1 ($com1); frames logged in $demo/controller.log"
cd "$demo"
./VESTOMARK "$@"

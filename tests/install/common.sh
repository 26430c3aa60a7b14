# Shared by the install tests (bash): a temporary folder removed at exit, failure reports, and the
# installed programs run from another folder in a clean environment with an empty home.

set -euo pipefail

tmp=$(mktemp -d)
trap 'chmod -R u+rwX "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
# Reachable for the unprivileged user some checks run as.
chmod 755 "$tmp"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# A fresh home and a folder to run from that is not a program directory.
new_home() {
    local home
    home=$(mktemp -d "$tmp/home.XXXXXX")
    chmod 755 "$home"
    printf '%s\n' "$home"
}
elsewhere=$tmp/elsewhere
mkdir -p "$elsewhere"

# clean_env HOME: the command prefix (in the array clean_env) that runs a command from
# $elsewhere with only PATH, HOME, a private runtime directory and the variables given after it.
clean_env() {
    local home=$1
    mkdir -p -m 700 "$home/.runtime"
    clean_env=(env -i -C "$elsewhere" PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/.runtime")
}

# run_window HOME DIR [NAME=VALUE...]: the launcher on the offscreen platform until the window
# has started in DIR (it writes database_path.ini there at every start) and is still running a
# second later; then the window is ended.
run_window() {
    local home=$1 dir=$2
    shift 2
    rm -f "$dir/database_path.ini"
    clean_env "$home"
    "${clean_env[@]}" QT_QPA_PLATFORM=offscreen "$@" timeout 60 "$prefix/bin/vestomark" >"$tmp/out" 2>"$tmp/err" &
    local pid=$! i
    for ((i = 0; i < 300; i++)); do
        [ -e "$dir/database_path.ini" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 1
    if kill "$pid" 2>/dev/null; then
        wait "$pid" || true
    else
        local code=0
        wait "$pid" || code=$?
        fail "the window ended by itself (exit $code): $(cat "$tmp/err")"
    fi
}

# Checksum, size, inode and modification time (nanoseconds) of each file, one line each.
fingerprint() {
    local f
    for f in "$@"; do
        printf '%s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$(stat -c '%s %i %.9Y' "$f")"
    done
}

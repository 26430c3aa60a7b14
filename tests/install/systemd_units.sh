#!/usr/bin/env bash
# The installed systemd user units of the due upload: systemd-analyze verify accepts them as
# installed (only the command's location is moved to the staged tree) with nothing to say, also
# with the drop-in the generator makes from [due] time in vestomark.ini; the generator's times as
# the ini writes them; and nothing enables the timer by itself.
#   systemd_units.sh PREFIX
prefix=$1
. "$(dirname "$0")/common.sh"
units=$prefix/lib/systemd/user
generator=$prefix/lib/systemd/user-generators/vestomark-due-generator

for f in "$units/vestomark-due.service" "$units/vestomark-due.timer"; do
    [ -f "$f" ] || fail "$f is not installed"
done
[ -x "$generator" ] || fail "$generator is not installed as a program"
exec_start=$(sed -n 's/^ExecStart=//p' "$units/vestomark-due.service")
[ "$exec_start" = "/usr/bin/vestomark-cli upload --due" ] || fail "the service runs '$exec_start'"
[ -x "$prefix/bin/vestomark-cli" ] || fail "the service's program is not installed"

# generate LINE: the OnCalendar values of the generator's drop-in for an ini whose [due] has that
# line, joined by "|" (the first, empty, resets the shipped time); nothing when it makes none.
generate() {
    local vm=$tmp/gen-home out=$tmp/gen-out
    rm -rf "$vm" "$out"
    mkdir -p "$vm" "$out"
    printf '[ports]\nCOM1=/dev/ttyS0\n[due]\nports=COM1\n%s\n[other]\ntime=07:00\n' "$1" >"$vm/vestomark.ini"
    VESTOMARK_HOME=$vm "$generator" "$out" "$out" "$out" 2>"$tmp/gen-err" || fail "the generator failed for '$1'"
    { cat "$out"/vestomark-due.timer.d/*.conf 2>/dev/null || true; } | sed -n 's/^OnCalendar=//p' | paste -sd'|'
}
while IFS='|' read -r line expected; do
    got=$(generate "$line")
    [ "$got" = "$expected" ] || fail "[due] '$line' gives OnCalendar '$got', not '$expected'"
done <<'CASES'
time=06:30||*-*-* 06:30:00
time = 23:59 ||*-*-* 23:59:00
time=00:00||*-*-* 00:00:00
time=24:00|
time=6:30|
time=06:30; comment|
time=|
|
CASES
generate "time=25:00" >/dev/null
grep -q "is not HH:MM" "$tmp/gen-err" || fail "a time that is not HH:MM is not told"
# A program directory without vestomark.ini: no drop-in, no failure.
rm -rf "$tmp/none" && mkdir -p "$tmp/none/out"
VESTOMARK_HOME=$tmp/none "$generator" "$tmp/none/out" || fail "the generator fails without an ini"
[ -z "$(ls -A "$tmp/none/out")" ] || fail "the generator wrote something without an ini"

if ! command -v systemd-analyze >/dev/null; then
    echo "SKIP: systemd-analyze is not installed; the units were not verified"
    finish
    exit 0
fi
check=$tmp/units
mkdir -p "$check" "$tmp/runtime"
chmod 700 "$tmp/runtime"
cp "$units/vestomark-due.service" "$units/vestomark-due.timer" "$check/"
sed -i "s#^ExecStart=/usr/bin/#ExecStart=$prefix/bin/#" "$check/vestomark-due.service"
# verify UNIT...: what systemd-analyze says of the units in $check (its drop-ins included).
verify() {
    (cd "$check" && XDG_RUNTIME_DIR=$tmp/runtime SYSTEMD_UNIT_PATH=$check: systemd-analyze verify --user --man=no "$@" 2>&1)
}
if out=$(verify vestomark-due.service vestomark-due.timer) && [ -z "$out" ]; then
    :
elif grep -q "Failed to initialize manager\|Failed to lookup RuntimeDirectory" <<<"$out"; then
    echo "SKIP: systemd-analyze cannot run a user manager here: $out"
    finish
    exit 0
else
    fail "systemd-analyze verify: $out"
fi
generate "time=06:30" >/dev/null
cp -r "$tmp/gen-out/vestomark-due.timer.d" "$check/"
out=$(verify vestomark-due.timer) && [ -z "$out" ] || fail "systemd-analyze verify with the generated time: $out"
grep -q '^WantedBy=timers.target' "$units/vestomark-due.timer" || fail "the timer cannot be enabled"
[ ! -e "$prefix/lib/systemd/user/timers.target.wants" ] || fail "the install enables the timer"
finish

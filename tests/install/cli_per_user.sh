#!/usr/bin/env bash
# The installed vestomark-cli, run from another folder, works on the per-user program directory:
# after the launcher's first run, "add" writes the per-user database and "days" shows it; before
# any run, and with XDG_DATA_HOME or VESTOMARK_HOME set, the database it looks for is the one of
# that rule. The folder it runs from stays empty.
#   cli_per_user.sh PREFIX
prefix=$1
. "$(dirname "$0")/common.sh"
cli=$prefix/bin/vestomark-cli

home=$(new_home)
dir=$home/.local/share/vestomark
run_window "$home" "$dir"
fingerprint "$dir/VureVevuDAR.mdb" >"$tmp/before"

clean_env "$home"
step=$("${clean_env[@]}" "$cli" add MON --time 08:00:00 --media CD 2>"$tmp/err") || fail "add failed: $(cat "$tmp/err")"
[ "$step" = 1 ] || fail "add printed '$step', not the step number 1"
fingerprint "$dir/VureVevuDAR.mdb" >"$tmp/after"
cmp -s "$tmp/before" "$tmp/after" && fail "add did not write the per-user database"
"${clean_env[@]}" "$cli" days >"$tmp/days" 2>"$tmp/err" || fail "days failed: $(cat "$tmp/err")"
grep -qP '^MONDAY\t1\t' "$tmp/days" || fail "days does not show Monday's task: $(cat "$tmp/days")"
grep -qP '^TUESDAY\t0\t' "$tmp/days" || fail "days shows tasks on Tuesday: $(cat "$tmp/days")"
[ -z "$(ls -A "$elsewhere")" ] || fail "the folder vestomark-cli ran from got files: $(ls -A "$elsewhere")"

# Before the launcher has made it, each environment's directory is the one looked for.
# expect_missing EXPECTED-DIR [NAME=VALUE...]
expect_missing() {
    local expected=$1 code=0
    shift
    clean_env "$(new_home)"
    "${clean_env[@]}" "$@" "$cli" days >"$tmp/out" 2>"$tmp/err" || code=$?
    [ "$code" -eq 1 ] || fail "days exit code $code, not 1, with $*"
    grep -qF "$expected/VureVevuDAR.mdb" "$tmp/err" || fail "days with $* did not name $expected: $(cat "$tmp/err")"
}
fresh=$(new_home)
expect_missing "$fresh/.local/share/vestomark" HOME="$fresh"
expect_missing "$tmp/data/vestomark" XDG_DATA_HOME="$tmp/data"
expect_missing "$tmp/pa" XDG_DATA_HOME="$tmp/data" VESTOMARK_HOME="$tmp/pa"
finish

#!/usr/bin/env bash
# The launcher, run from another folder with an empty home and the offscreen platform:
#   - the first run makes the per-user program directory with the database, config.ini,
#     vestomark.ini and the skin, and the window starts in it (it writes database_path.ini there,
#     naming the database in that directory), leaving the folder it was run from alone;
#   - the directory is 0700 and its files 0600 under the usual umask of 022, and so is a database
#     vestomark-initdb makes alone;
#   - a second run changes none of those files;
#   - XDG_DATA_HOME and VESTOMARK_HOME choose the directory;
#   - a directory that cannot be made or written gives one message naming it, and exit code 1.
#   launcher.sh PREFIX
prefix=$1
. "$(dirname "$0")/common.sh"
umask 022
launcher=$prefix/bin/vestomark
shipped=$prefix/share/vestomark
files="VureVevuDAR.mdb config.ini vestomark.ini corona.smf"

# check_program_dir DIR: the files the first run makes, and the window's own mark.
check_program_dir() {
    local dir=$1 f
    [ -d "$dir" ] || {
        fail "$dir was not made"
        return
    }
    for f in $files; do
        [ -f "$dir/$f" ] || fail "$dir/$f was not made"
    done
    for f in config.ini vestomark.ini corona.smf; do
        cmp -s "$dir/$f" "$shipped/$f" || fail "$dir/$f is not the shipped $f"
    done
    [ "$(head -c 15 "$dir/VureVevuDAR.mdb" | tr -d '\0')" != "SQLite format 3" ] || fail "the new database is not encrypted"
    # The window writes the database's path at every start, into its program directory.
    [ "$(cat "$dir/database_path.ini" 2>/dev/null)" = "$dir/VureVevuDAR.mdb" ] ||
        fail "the window did not start in $dir (database_path.ini: $(cat "$dir/database_path.ini" 2>&1))"
    [ -z "$(ls -A "$dir" | grep -vxE 'VureVevuDAR.mdb|config.ini|vestomark.ini|corona.smf|database_path.ini')" ] ||
        fail "$dir holds more than its files: $(ls -A "$dir")"
    # Private on a shared PC, though these runs start with the usual umask.
    [ "$(stat -c %a "$dir")" = 700 ] || fail "$dir is $(stat -c %a "$dir"), not 700"
    for f in $files database_path.ini; do
        [ "$(stat -c %a "$dir/$f")" = 600 ] || fail "$dir/$f is $(stat -c %a "$dir/$f"), not 600"
    done
}

# First run, default place.
home=$(new_home)
dir=$home/.local/share/vestomark
run_window "$home" "$dir"
check_program_dir "$dir"
[ -z "$(ls -A "$elsewhere")" ] || fail "the folder the launcher was run from got files: $(ls -A "$elsewhere")"
[ ! -e "$prefix/libexec/vestomark/database_path.ini" ] || fail "the window wrote into the install"

# vestomark-initdb run alone under the usual umask makes a private database too.
clean_env "$home"
"${clean_env[@]}" VESTOMARK_HOME="$dir" "$prefix/libexec/vestomark/vestomark-initdb" "$tmp/alone.mdb" >/dev/null ||
    fail "vestomark-initdb failed"
[ "$(stat -c %a "$tmp/alone.mdb")" = 600 ] || fail "vestomark-initdb made a database $(stat -c %a "$tmp/alone.mdb")"

# Second run: the files of the first run stay exactly as they were.
(cd "$dir" && fingerprint $files) >"$tmp/before"
sleep 1
run_window "$home" "$dir"
(cd "$dir" && fingerprint $files) >"$tmp/after"
diff -u "$tmp/before" "$tmp/after" >&2 || fail "the second run changed files of the first"

# A file the user changed or removed: changed ones stay, removed ones come back.
printf 'Hall 2' >"$dir/config.ini"
chmod 644 "$dir/config.ini"
rm "$dir/corona.smf"
run_window "$home" "$dir"
[ "$(cat "$dir/config.ini")" = "Hall 2" ] || fail "the user's config.ini was replaced"
[ "$(stat -c %a "$dir/config.ini")" = 644 ] || fail "the permissions of the user's config.ini were changed"
[ "$(stat -c %a "$home/.local")" = 755 ] || fail "the folders above the program directory did not get the umask"
cmp -s "$dir/corona.smf" "$shipped/corona.smf" || fail "a removed skin was not made again"

# XDG_DATA_HOME and VESTOMARK_HOME choose the place.
home=$(new_home)
run_window "$home" "$home/data/vestomark" XDG_DATA_HOME="$home/data"
check_program_dir "$home/data/vestomark"
[ ! -e "$home/.local" ] || fail "XDG_DATA_HOME was not followed"
run_window "$home" "$home/pa" XDG_DATA_HOME="$home/data" VESTOMARK_HOME="$home/pa"
check_program_dir "$home/pa"
run_window "$home" "$elsewhere/pa" VESTOMARK_HOME=pa
check_program_dir "$elsewhere/pa"
rm -rf "${elsewhere:?}/pa"

# A directory that cannot be made or written: one line naming it, exit code 1, no window.
# Permissions do not bind root, so these runs are made as the unprivileged user nobody then, with
# a copy of the launcher that nobody can reach wherever the build is (it refuses before it looks
# for the programs).
unprivileged=()
refusing_launcher=$launcher
if [ "$(id -u)" -eq 0 ]; then
    unprivileged=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    mkdir -p "$tmp/bin"
    cp "$launcher" "$tmp/bin/vestomark"
    refusing_launcher=$tmp/bin/vestomark
fi
# expect_refusal HOME MESSAGE NAME=VALUE...
expect_refusal() {
    local home=$1 message=$2
    shift 2
    local code=0
    clean_env "$home"
    "${unprivileged[@]}" "${clean_env[@]}" QT_QPA_PLATFORM=offscreen "$@" timeout 30 "$refusing_launcher" \
        >"$tmp/out" 2>"$tmp/err" || code=$?
    [ "$code" -eq 1 ] || fail "exit code $code, not 1, for: $message"
    [ "$(cat "$tmp/err")" = "vestomark: $message (set VESTOMARK_HOME to use another one)" ] ||
        fail "the message was '$(cat "$tmp/err")', not 'vestomark: $message (...)'"
    [ ! -s "$tmp/out" ] || fail "standard output was not empty: $(cat "$tmp/out")"
}
home=$(new_home)
mkdir -m 555 "$home/read-only"
touch "$home/a-file"
mkdir -m 555 "$home/read-only-pa"
expect_refusal "$home" "cannot create the program directory $home/read-only/vestomark" XDG_DATA_HOME="$home/read-only"
expect_refusal "$home" "cannot create the program directory $home/a-file/vestomark" XDG_DATA_HOME="$home/a-file"
expect_refusal "$home" "cannot write to the program directory $home/read-only-pa" VESTOMARK_HOME="$home/read-only-pa"
for d in "$home/read-only" "$home/read-only-pa"; do
    [ -z "$(ls -A "$d")" ] || fail "the refused $d got files: $(ls -A "$d")"
done
finish

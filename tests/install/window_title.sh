#!/usr/bin/env bash
# The main window's title comes from the installed config.ini. A copy of the install (hard links)
# whose shipped config.ini holds a title of its own is started through the launcher on an X
# server (Xvfb), from another folder with a home that holds only the settings (COM1 on a simulated
# controller): the main window must appear with exactly
# that title, and a second later still be the program's only window (no message box). The
# window is ended as soon as that has been seen.
#   window_title.sh PREFIX
prefix=$1
. "$(dirname "$0")/common.sh"
for tool in xvfb-run xwininfo; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing (scripts/install-deps.sh installs it)" >&2
        exit 1
    }
done

cp -al "$prefix" "$tmp/usr"
rm "$tmp/usr/share/vestomark/config.ini"
title='VESTOMARK Hall 2 (install check)'
printf '%s' "$title" >"$tmp/usr/share/vestomark/config.ini"
home=$(new_home)
clean_env "$home"
# COM1 is a simulated controller of the test's own: a serial device of the machine may be missing,
# or held by another program at that moment, and the window would rightly say so in a message box.
"$prefix/bin/vestomark-ctlsim" --link "$tmp/ctl" >/dev/null 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; chmod -R u+rwX "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 300); do
    [ -e "$tmp/ctl" ] && break
    sleep 0.1
done
mkdir -p -m 700 "$home/.local/share/vestomark"
printf '[database]\npassword=736\n[ports]\nCOM1=%s\n' "$tmp/ctl" >"$home/.local/share/vestomark/vestomark.ini"

# Runs on the X server: prints the program's top-level windows (name and class) once the main
# window has appeared and a second has passed, or after 30 seconds.
cat >"$tmp/on-x.sh" <<'PROBE'
title=$1
shift
"$@" QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" "$launcher" >"$tmp/out" 2>"$tmp/err" &
pid=$!
windows() { xwininfo -root -tree | grep -F ': ("VESTOMARK" "VESTOMARK")' | sed -E 's/^ *0x[0-9a-f]+ //; s/\)  .*/)/'; }
for _ in $(seq 300); do
    windows | grep -qF "\"$title\"" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 1
windows
kill "$pid" 2>/dev/null
wait "$pid"
PROBE
export tmp
launcher=$tmp/usr/bin/vestomark xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$tmp/on-x.sh" "$title" "${clean_env[@]}" >"$tmp/windows" || true

expected="\"$title\": (\"VESTOMARK\" \"VESTOMARK\")"
if [ "$(cat "$tmp/windows")" != "$expected" ]; then
    fail "the program's windows were not just the main window titled '$title':"
    cat "$tmp/windows" "$tmp/err" >&2
fi
[ "$(cat "$home/.local/share/vestomark/config.ini")" = "$title" ] || fail "the per-user config.ini is not the installed one"
finish

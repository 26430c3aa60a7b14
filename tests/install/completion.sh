#!/usr/bin/env bash
# The installed bash completion of vestomark-cli, driven as bash drives it (COMP_WORDS,
# COMP_CWORD, then the completion function): the commands, each command's options, day names
# where a day goes, the media, mode and track names of the schedule named on the line, and the
# port names of vestomark.ini in the program directory vestomark-cli uses. The commands and options are compared with what the installed program's --help lists,
# so that a command or option added later without completion is caught.
#   completion.sh PREFIX
prefix=$1
. "$(dirname "$0")/common.sh"
. "$prefix/share/bash-completion/completions/vestomark-cli"
export PATH=$prefix/bin:/usr/bin:/bin
unset VESTOMARK_HOME XDG_DATA_HOME
export HOME=$tmp/home
mkdir -p "$HOME"

# completions WORD...: what the completion offers for the last word, sorted, on one line (joined by
# $JOIN, a space unless set).
completions() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vestomark_cli
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd"${JOIN:- }"
}
# expect EXPECTED WORD...
expect() {
    local expected=$1
    shift
    local got
    got=$(completions "$@")
    [ "$got" = "$expected" ] || fail "'$*' completes to '$got', not '$expected'"
}

# The commands, as --help lists them.
commands=$(vestomark-cli --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z]+' | LC_ALL=C sort | xargs)
[ -n "$commands" ] || fail "vestomark-cli --help lists no commands"
expect "$commands" vestomark-cli ""
expect "$commands" vestomark-cli --db s.mdb ""
expect "tasks" vestomark-cli ta

# The options before a command, as the Options of --help list them.
options=$(vestomark-cli --help | sed -n '/^Options:/,/^$/p' | grep -oE -- '^  --[a-z][a-z-]*' | LC_ALL=C sort | xargs)
expect "$options" vestomark-cli --

# Each command's options, as its --help names them, with --db and --help.
for command in $commands; do
    options=$( (vestomark-cli "$command" --help | grep -oE -- '--[a-z][a-z-]*'; echo --db; echo --help) | LC_ALL=C sort -u | xargs)
    expect "$options" vestomark-cli "$command" --
done

# Day names where a day goes, in the letter case typed.
days="FRIDAY MONDAY SATURDAY SUNDAY THURSDAY TUESDAY WEDNESDAY"
expect "$days" vestomark-cli tasks ""
expect "wednesday" vestomark-cli tasks we
expect "TUESDAY" vestomark-cli delete TU
expect "" vestomark-cli tasks WED ""
expect "" vestomark-cli modify WED ""
expect "$days" vestomark-cli copy MON TUE ""
expect "$days" vestomark-cli --db s.mdb frames ""
expect "$days" vestomark-cli add --time 08:00:00 --media CD ""
expect "" vestomark-cli add MON --time ""
expect "$days" vestomark-cli upload --port COM1 ""

# Port names: from vestomark.ini in the per-user directory for the installed program ...
expect "COM1 COM2 COM3 COM4 COM5" vestomark-cli upload --port ""
mkdir -p "$HOME/.local/share/vestomark"
printf '[database]\npassword=736\n\n[ports]\r\nCOM4 = /dev/ttyUSB0\r\nCOM2=/dev/ttyS1\n[other]\nCOM5=x\n' \
    >"$HOME/.local/share/vestomark/vestomark.ini"
expect "COM2 COM4" vestomark-cli upload --port ""
expect "COM4" vestomark-cli upload --port COM4
expect "COM2 COM4" vestomark-cli upload --port = ""
expect "COM2 COM4" vestomark-cli upload MON --port ""
mkdir -p "$tmp/data/vestomark" "$tmp/pa"
printf '[ports]\nCOM3=/dev/ttyS2\n' >"$tmp/data/vestomark/vestomark.ini"
printf '[ports]\nCOM5=/dev/ttyS4\n' >"$tmp/pa/vestomark.ini"
XDG_DATA_HOME=$tmp/data expect "COM3" vestomark-cli upload --port ""
XDG_DATA_HOME=$tmp/data VESTOMARK_HOME=$tmp/pa expect "COM5" vestomark-cli upload --port ""
# ... and from the program's own directory for one that is not installed (build/bin).
mkdir "$tmp/bin"
cp "$prefix/bin/vestomark-cli" "$tmp/bin/"
printf '[ports]\nCOM1=/dev/ttyUSB1\n' >"$tmp/bin/vestomark.ini"
expect "COM1" "$tmp/bin/vestomark-cli" upload --port ""

# The names of --media, --mode and --track, from the lookup tables of the schedule on the line
# (--db), the modes and tracks of its --media; as they are inserted, separated by "|".
expect_choices() { JOIN='|' expect "$@"; }
"$prefix/libexec/vestomark/vestomark-initdb" "$tmp/s.mdb" >/dev/null
expect_choices "AUX|CD|MP3|Tune|close" vestomark-cli --db "$tmp/s.mdb" add MON --media ""
expect_choices "Tune" vestomark-cli --db "$tmp/s.mdb" add MON --media t
expect_choices "ALL|ONE|REPEAT|REPEAT\\ ALL" vestomark-cli --db "$tmp/s.mdb" add MON --media CD --mode ""
expect_choices "REPEAT|REPEAT\\ ALL" vestomark-cli --db = "$tmp/s.mdb" modify MON 1 --media = cd --mode rep
expect_choices "AM|FM" vestomark-cli --db "$tmp/s.mdb" add --media Tune --time 08:00:00 --mode ""
expect_choices "" vestomark-cli --db "$tmp/s.mdb" add --media AUX --track ""
expect_choices "$( (echo 12; seq 120 129) | paste -sd'|')" vestomark-cli --db "$tmp/s.mdb" add --media MP3 --track 12
# Without --media, what any media offers; a schedule that cannot be read offers nothing, quietly.
expect_choices "ALL|AM|FM|ONE|REPEAT|REPEAT\\ ALL" vestomark-cli --db "$tmp/s.mdb" modify MON 1 --mode ""
[ -z "$(completions vestomark-cli --db "$tmp/none.mdb" add --media "" 2>&1)" ] || fail "an unreadable --db completes"
expect "media mode track" vestomark-cli choices ""

# Programme names from the programmes beside the schedule on the line; the actions of programmes
# and calendar.
vestomark-cli --db "$tmp/s.mdb" programmes new "Exam week" >/dev/null
vestomark-cli --db "$tmp/s.mdb" programmes new "Holiday" >/dev/null
expect_choices "Exam\\ week|Holiday|Normal\\ week" vestomark-cli --db "$tmp/s.mdb" --programme ""
expect_choices "Exam\\ week" vestomark-cli --db "$tmp/s.mdb" tasks MON --programme ex
expect_choices "Holiday" vestomark-cli --db "$tmp/s.mdb" programmes delete h
expect_choices "Exam\\ week" vestomark-cli --db "$tmp/s.mdb" programmes new X --from e
expect_choices "Holiday" vestomark-cli --db "$tmp/s.mdb" calendar add 2027-12-24 H
expect_choices "Holiday" vestomark-cli --db "$tmp/s.mdb" calendar import h.ics --programme h
expect "" vestomark-cli --db "$tmp/s.mdb" calendar --from ""
expect "delete new rename" vestomark-cli programmes ""
expect "add import remove" vestomark-cli calendar ""
expect "" vestomark-cli choices mode ""

# File names for --db and the schedule files.
touch "$tmp/week.json" "$tmp/holidays.ics"
cd "$tmp"
expect "holidays.ics" vestomark-cli calendar import hol
expect "week.json" vestomark-cli export we
expect "week.json" vestomark-cli --db we
expect "" vestomark-cli import week.json ""
finish

#!/usr/bin/env bash
# The installed desktop entry, icon, AppStream metainfo and man pages: the validators pass, the
# entry starts the installed launcher and names the installed icon, the metainfo launches the
# entry and shows the README's screenshot, and the man pages render without a warning and tell
# about the dialout group.
#   desktop_files.sh PREFIX SOURCE_DIR
prefix=$1 source=$2
. "$(dirname "$0")/common.sh"
share=$prefix/share
id=io.github.vestomark.vestomark
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml

desktop-file-validate "$desktop" >"$tmp/out" 2>&1 || fail "desktop-file-validate: $(cat "$tmp/out")"
[ ! -s "$tmp/out" ] || fail "desktop-file-validate has remarks: $(cat "$tmp/out")"
appstreamcli validate --no-net "$metainfo" >"$tmp/out" 2>&1 || fail "appstreamcli validate: $(cat "$tmp/out")"
grep -qE '^(E|W):' "$tmp/out" && fail "appstreamcli validate has errors or warnings: $(cat "$tmp/out")"

entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_program=$(entry Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_program" ] || fail "Exec names $exec_program, which is not an installed program"
[ "$exec_program" = vestomark ] || fail "Exec starts $exec_program, not the launcher"
[ -f "$share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] || fail "Icon names $(entry Icon), which is not installed"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
screenshot=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
case "$screenshot" in
https://*/docs/main-window-day.png) ;;
*) fail "the screenshot is '$screenshot', not the README's docs/main-window-day.png" ;;
esac
[ -f "$source/docs/main-window-day.png" ] || fail "docs/main-window-day.png is missing"
grep -qF '](docs/main-window-day.png)' "$source/README.md" || fail "the README no longer shows docs/main-window-day.png"

# The man pages: no warning from groff, and the serial access note.
for page in vestomark vestomark-cli vestomark-ctlsim; do
    file=$share/man/man1/$page.1.gz
    [ -f "$file" ] || {
        fail "$page(1) is not installed"
        continue
    }
    zcat "$file" | groff -man -Tutf8 -ww -z 2>"$tmp/warnings" || fail "$page(1) does not render"
    [ ! -s "$tmp/warnings" ] || fail "$page(1) has warnings: $(cat "$tmp/warnings")"
    zcat "$file" | grep -q '^\.SH NAME' || fail "$page(1) has no NAME section"
done
for page in vestomark vestomark-cli; do
    zcat "$share/man/man1/$page.1.gz" | grep -qF 'sudo usermod \-aG dialout $USER' ||
        fail "$page(1) does not say how to join the dialout group"
done
grep -qF 'sudo usermod -aG dialout $USER' "$share/doc/vestomark/README.Debian" ||
    fail "README.Debian does not say how to join the dialout group"
# The command line's page holds every command's help.
for command in $("$prefix/bin/vestomark-cli" --help | sed -n '/^Commands:/,/^$/p' | grep -oE '^  [a-z]+'); do
    zcat "$share/man/man1/vestomark-cli.1.gz" | grep -qx "\.SS $command" || fail "vestomark-cli(1) lacks $command"
done
finish

#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR (the fixture of the other install tests) and checks
# the tree: exactly the expected files (no test, benchmark or support library), no run path in the
# programs, the shipped defaults, and --version on every program.
#   install_tree.sh BUILD_DIR STAGE VERSION
build=$1 stage=$2 version=$3
. "$(dirname "$0")/common.sh"

rm -rf "$stage"
DESTDIR=$stage "${CMAKE:-cmake}" --install "$build" --prefix /usr >"$tmp/install.log" || {
    cat "$tmp/install.log"
    exit 1
}
prefix=$stage/usr

(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$tmp/tree"
if ! diff -u "$(dirname "$0")/installed-files.txt" "$tmp/tree"; then
    fail "the installed files differ from installed-files.txt (- expected, + installed)"
fi

for program in bin/vestomark-cli bin/vestomark-ctlsim libexec/vestomark/VESTOMARK libexec/vestomark/vestomark-initdb; do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
    if readelf -d "$prefix/$program" | grep -qE 'RPATH|RUNPATH'; then
        fail "$program keeps a run path: $(readelf -d "$prefix/$program" | grep -E 'RPATH|RUNPATH')"
    fi
done
[ -x "$prefix/bin/vestomark" ] || fail "the launcher is not executable"

# The shipped defaults a new program directory gets.
[ "$(cat "$prefix/share/vestomark/config.ini")" = VESTOMARK ] || fail "config.ini is not the default title"
cmp -s "$prefix/share/vestomark/corona.smf" "$(dirname "$0")/../../src/app/corona.smf" || fail "corona.smf is not the skin"
grep -qx 'password=736' "$prefix/share/vestomark/vestomark.ini" || fail "vestomark.ini lacks the shipped password"
grep -qx 'COM1=/dev/ttyS0' "$prefix/share/vestomark/vestomark.ini" || fail "vestomark.ini lacks the shipped ports"

# Every program prints the project's version, without a display.
for entry in bin/vestomark:vestomark bin/vestomark-cli:vestomark-cli bin/vestomark-ctlsim:vestomark-ctlsim \
    libexec/vestomark/VESTOMARK:VESTOMARK libexec/vestomark/vestomark-initdb:vestomark-initdb; do
    program=${entry%%:*} name=${entry##*:}
    got=$(env -i PATH=/usr/bin:/bin "$prefix/$program" --version 2>&1) || fail "$program --version failed: $got"
    [ "$got" = "$name $version" ] || fail "$program --version printed '$got', not '$name $version'"
done
finish

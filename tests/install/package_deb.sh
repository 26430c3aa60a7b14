#!/usr/bin/env bash
# The Debian package, built with CPack into a temporary folder as scripts/package.sh builds it:
# its name, its control fields (dependencies from dpkg-shlibdeps and the fonts), its files:
# exactly the files of an install, the programs executable, everything owned by root, and its
# documentation.
#   package_deb.sh BUILD_DIR VERSION
build=$1 version=$2
. "$(dirname "$0")/common.sh"

"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 || {
    cat "$tmp/cpack.log"
    exit 1
}
deb=$tmp/package/vestomark_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || {
    fail "no $(basename "$deb"): $(ls "$tmp/package")"
    finish
}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vestomark ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
for dependency in fonts-liberation fonts-wqy-microhei libqt6widgets6 libqt6core6 libsqlcipher0 libc6; do
    grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

dpkg-deb --contents "$deb" >"$tmp/contents"
awk '$6 !~ /\/$/ { sub(/^\.\//, "", $6); print $6 }' "$tmp/contents" | LC_ALL=C sort >"$tmp/files"
if ! diff -u "$(dirname "$0")/installed-files.txt" "$tmp/files"; then
    fail "the package's files differ from installed-files.txt (- expected, + packaged)"
fi
awk '$2 != "root/root" { print }' "$tmp/contents" | grep . && fail "files not owned by root/root"
for program in usr/bin/vestomark usr/bin/vestomark-cli usr/bin/vestomark-ctlsim usr/libexec/vestomark/VESTOMARK \
    usr/libexec/vestomark/vestomark-initdb; do
    grep -qE "^-rwxr-xr-x .* \./$program$" "$tmp/contents" || fail "$program is not an executable file in the package"
done

# The documentation: the command line's reference as in the source and as the help names it, a
# machine-readable copyright under the project's licence, and the changelog of this version,
# compressed without a name or time stamp.
source=$(cd "$(dirname "$0")/../.." && pwd)
dpkg-deb -x "$deb" "$tmp/root"
doc=$tmp/root/usr/share/doc/vestomark
cmp -s "$doc/cli.md" "$source/docs/cli.md" || fail "cli.md is not docs/cli.md"
"$build/bin/vestomark-cli" export --help | tr '\n' ' ' | grep -q '/usr/share/doc/vestomark/cli\.md' ||
    fail "export --help does not name /usr/share/doc/vestomark/cli.md"
[ "$(head -n1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright is not in the machine-readable format: $(head -n1 "$doc/copyright")"
licence=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$source/packaging/vestomark.metainfo.xml.in")
[ "$(awk '/^Files: \*$/ { files = 1; next } files && /^License:/ { print $2; exit }' "$doc/copyright")" = "$licence" ] ||
    fail "the copyright's licence of all files is not the project's ($licence)"
awk -v l="$licence" 'p && /^ / { text = 1 } { p = ($0 == "License: " l) } END { exit !text }' "$doc/copyright" ||
    fail "the copyright has no text for the licence $licence"
gzip -t "$doc/changelog.gz" || fail "changelog.gz is no gzip file"
[ "$(od -An -tx1 -j4 -N4 "$doc/changelog.gz" | xargs)" = "00 00 00 00" ] || fail "changelog.gz keeps a time stamp"
zcat "$doc/changelog.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is not version $version"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Source)" = vestomark ] || fail "the changelog is not vestomark's"
finish

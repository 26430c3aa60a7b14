#!/usr/bin/env bash
# The Debian package, built with CPack into a temporary folder as scripts/package.sh builds it:
# its name, its control fields (dependencies from dpkg-shlibdeps and the fonts), and its files:
# exactly the files of an install, the programs executable, everything owned by root.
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
finish

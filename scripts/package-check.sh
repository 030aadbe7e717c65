#!/usr/bin/env bash
# Builds the Debian package with CPack, checks it with lintian (no errors allowed; warnings are
# shown), then, as root, installs it with dpkg -i, runs the door from PATH, finds its manual
# page, and removes it again, checking that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PACKAGE_BUILD_DIR:-build-package}
# Debian's build flags, with every hardening option (stack protector, fortify, relro, bindnow).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# A Debian package links against the system's shared libraries (libtelnet, zlib), as the
# distribution's policy asks, so that their security updates reach the door.
# The build fails on any warning (scripts/build-checked.sh).
bash scripts/build-checked.sh --configure "$build" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr -DTOLVANES_TESTS=OFF -DTOLVANES_STATIC=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
rm -f "$build"/tolvanes_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tolvanes_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

# lintian as root says so on standard error; its findings go to standard output.
report=$(lintian --fail-on none "$deb" 2>/dev/null)
if [ -n "$report" ]; then printf '%s\n' "$report"; fi
if grep -q '^E:' <<<"$report"; then
    echo "lintian reports errors" >&2
    exit 1
fi
echo "lintian: no errors"

# No file of the package names the source tree or the build folder (the door once listed the
# source tree's dos/ among its folders).
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
found=()
for tree in "$PWD" "$(realpath "$build")"; do
    while IFS= read -r f; do found+=("$f: $tree"); done < <(grep -rlF -- "$tree" "$unpacked" || true)
    while IFS= read -r f; do
        zcat "$f" | grep -qF -- "$tree" && found+=("$f: $tree")
    done < <(find "$unpacked" -name '*.gz')
done
rm -rf "$unpacked"
if [ ${#found[@]} -gt 0 ]; then
    printf 'the package names the source or build tree:\n' >&2
    printf '  %s\n' "${found[@]}" >&2
    exit 1
fi
echo "no file of the package names the source or build tree"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package needs root (dpkg -i); run this script as root." >&2
    exit 0
fi
if dpkg-query -W -f='${Status}' tolvanes 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIPPED: a tolvanes package is installed on this machine already; not touching it." >&2
    exit 0
fi
trap 'dpkg -r tolvanes >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb"
files=$(dpkg-query -L tolvanes)
found=$(command -v tolvanes || true)
if [ "$found" != /usr/bin/tolvanes ]; then
    if [ -z "$found" ]; then
        echo "tolvanes not on PATH" >&2
    else
        echo "the tolvanes on PATH is $found, not the package's /usr/bin/tolvanes (an earlier" \
            "cmake --install?)" >&2
    fi
    exit 1
fi
version=$(cd / && tolvanes --version)
printf 'tolvanes --version:\n%s\n' "$version"
grep -q "^Tolvane's v1\.0" <<<"$version" || { echo "tolvanes --version names no version" >&2; exit 1; }
grep -q "MIT licence" <<<"$version" || { echo "tolvanes --version names no licence" >&2; exit 1; }
folders=$(grep "^  /" <<<"$version")
[ "$folders" = "  /usr/libexec/tolvanes  (in use)" ] ||
    { echo "the packaged door looks for its commands elsewhere too" >&2; exit 1; }
grep -q "^  /usr/libexec/tolvanes  (in use)" <<<"$version" ||
    { echo "the packaged door does not use /usr/libexec/tolvanes" >&2; exit 1; }
page=$(man -w tolvanes)
echo "man -w tolvanes: $page"
[ "$page" = /usr/share/man/man1/tolvanes.1.gz ] || { echo "wrong manual page" >&2; exit 1; }
man -w kestrun >/dev/null
man -w tolvanes-ads >/dev/null
[ -x /usr/libexec/tolvanes/PKZIP ] || { echo "PKZIP not installed" >&2; exit 1; }
[ -f /usr/share/doc/tolvanes/KESTRUN.DOC ] || { echo "KESTRUN.DOC not installed" >&2; exit 1; }
dpkg -r tolvanes
trap - EXIT
left=()
while IFS= read -r f; do
    [ -f "$f" ] || [ -L "$f" ] && left+=("$f")
done <<<"$files"
if dpkg-query -W -f='${Status}' tolvanes 2>/dev/null | grep -q "install ok installed"; then
    echo "dpkg -r left the package installed" >&2
    exit 1
fi
if [ ${#left[@]} -gt 0 ]; then
    echo "dpkg -r left files behind: ${left[*]}" >&2
    exit 1
fi
echo "package installed, ran, and was removed cleanly"

#!/usr/bin/env bash
# Makes the Debian package with scripts/package in a Release build folder of its own, checks
# its fields and files, unpacks it into a temporary folder, validates the metainfo there with
# the desktop entry it names, and runs the programs from there.
# The window, started for the first time, must find the demo project under share/korvane and
# copy it into the per-user folder; the window tests show that help is found the same way.
set -euo pipefail
source "$(dirname "$0")/needs.sh"
usage="usage: debianpackage_test.sh SOURCE_FOLDER BUILD_FOLDER VERSION"
sources=${1:?$usage}
build=${2:?$usage}
version=${3:?$usage}
needs dpkg-deb dpkg-shlibdeps appstreamcli

"$sources/scripts/package" "$build"
package=$build/korvane_${version}_amd64.deb

expect() {
    local what=$1 actual=$2 expected=$3
    if [ "$actual" != "$expected" ]; then
        echo "$what: '$actual', expected '$expected'"
        exit 1
    fi
}
field() {
    dpkg-deb --field "$package" "$1"
}
expect Package "$(field Package)" korvane
expect Version "$(field Version)" "$version"
expect Architecture "$(field Architecture)" amd64
expect Section "$(field Section)" devel
for name in Maintainer Description; do
    if [ -z "$(field "$name")" ]; then
        echo "The package has no $name"
        exit 1
    fi
done
depends=$(field Depends)
for library in libc6 libssl3 zlib1g libbrotli1 libqt6widgets6 libqt6svg6; do
    if ! grep -qE "(^|, )$library( |,|$)" <<<"$depends"; then
        echo "Depends does not name $library: $depends"
        exit 1
    fi
done

scratch=$(mktemp -d)
window=
trap '[ -z "$window" ] || kill "$window" 2>/dev/null; rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$package" "$root"
expect "Top folders" "$(ls "$root")" usr
for file in bin/korvane bin/korvane-send bin/korvane-import bin/korvane-echo \
    share/applications/korvane.desktop share/metainfo/local.korvane.Korvane.metainfo.xml \
    share/mime/packages/korvane.xml share/icons/hicolor/scalable/apps/korvane.svg \
    share/man/man1/korvane.1.gz share/man/man1/korvane-send.1.gz share/man/man1/korvane-import.1.gz \
    share/korvane/help/index.html share/korvane/demo/http-client.env.json; do
    if [ ! -f "$root/usr/$file" ]; then
        echo "The package lacks /usr/$file"
        exit 1
    fi
done
# The metainfo as installed, with the desktop entry it names.
appstreamcli validate-tree --no-net "$root"

expect "korvane-send --version" "$("$root/usr/bin/korvane-send" --version)" "korvane-send $version"
expect "korvane --version" "$("$root/usr/bin/korvane" --version)" "korvane $version"

home=$scratch/home
mkdir "$home"
template=$root/usr/share/korvane/demo
copy="$home/.config/Korvane/Demo Project"
env -u APPDATA -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/korvane" &
window=$!
# The demo is copied file by file: the copy is complete once it equals the template.
for ((tries = 0; tries < 600; tries++)); do
    if diff -r "$template" "$copy" >/dev/null 2>&1; then
        break
    fi
    if ! kill -0 "$window" 2>/dev/null; then
        status=0
        wait "$window" || status=$?
        echo "korvane ended with status $status before it copied the demo project"
        exit 1
    fi
    sleep 0.1
done
kill "$window"
wait "$window" || true
window=
diff -r "$template" "$copy"

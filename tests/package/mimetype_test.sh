#!/usr/bin/env bash
# A MIME database built from Korvane's MIME type alone, without complaints, names .rest and
# .http files as request files, plain text underneath, and the desktop entry opens them.
set -euo pipefail
source "$(dirname "$0")/needs.sh"
desktop=${1:?usage: mimetype_test.sh DESKTOP_FOLDER}
needs xmllint update-mime-database

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
xmllint --noout "$desktop/korvane-mime.xml"
mkdir -p "$scratch/mime/packages"
cp "$desktop/korvane-mime.xml" "$scratch/mime/packages/korvane.xml"
XDG_DATA_DIRS=$scratch update-mime-database "$scratch/mime" 2>"$scratch/complaints"
if [ -s "$scratch/complaints" ]; then
    cat "$scratch/complaints"
    exit 1
fi

type=text/x-korvane-request
for pattern in '*.rest' '*.http'; do
    if ! grep -qxF "50:$type:$pattern" "$scratch/mime/globs2"; then
        echo "$pattern is not a $type file:"
        cat "$scratch/mime/globs2"
        exit 1
    fi
done
grep -qxF "$type text/plain" "$scratch/mime/subclasses"
grep -qxF "MimeType=$type;" "$desktop/korvane.desktop"

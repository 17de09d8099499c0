#!/usr/bin/env bash
# A manual page renders without warnings and names every option the program's --help lists.
set -euo pipefail
source "$(dirname "$0")/needs.sh"
program=${1:?usage: manualpage_test.sh PROGRAM MANUAL_PAGE}
page=${2:?usage: manualpage_test.sh PROGRAM MANUAL_PAGE}
needs groff

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi

# In the page's source a hyphen in an option is written \-.
source_text=$(sed 's/\\-/-/g' "$page")
options=$("$program" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '-[-a-zA-Z]+')
if [ -z "$options" ]; then
    echo "$program --help lists no options"
    exit 1
fi
missing=0
for option in $options; do
    if ! grep -qE -- "(^|[^-a-zA-Z])$option([^-a-zA-Z]|\$)" <<<"$source_text"; then
        echo "$page does not describe $option"
        missing=1
    fi
done
exit $missing

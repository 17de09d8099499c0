#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators.
set -euo pipefail
source "$(dirname "$0")/needs.sh"
desktop=${1:?usage: desktopentry_test.sh DESKTOP_FOLDER}
needs desktop-file-validate appstreamcli
desktop-file-validate "$desktop/korvane.desktop"
appstreamcli validate --no-net "$desktop"/*.metainfo.xml

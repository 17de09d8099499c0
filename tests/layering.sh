#!/usr/bin/env bash
# Checks that the folders of src/ include one another in one direction only: a folder may
# include its own headers and those of the folders listed before it, never later ones, and only
# the editor and the window use Qt Widgets.
set -euo pipefail
src=${1:?usage: layering.sh SRC_FOLDER}
layers=(text format signin compare environment request oauth curl echo httpfile import script editor workspace settings history window cli)

failed=0
for ((own = 0; own < ${#layers[@]}; own++)); do
    folder=${layers[own]}
    for ((other = own + 1; other < ${#layers[@]}; other++)); do
        if grep -rn --include='*.h' --include='*.cpp' "#include \"${layers[other]}/" "$src/$folder"; then
            echo "src/$folder must not include src/${layers[other]}" >&2
            failed=1
        fi
    done
    # The plain layers use no Qt; the request engine only in the thread that runs it for the window.
    if [[ $folder != window && $folder != editor && $folder != script ]] &&
        grep -rn --include='*.h' --include='*.cpp' --exclude='requestjob.*' '#include <Q' "$src/$folder"; then
        echo "src/$folder must not use Qt" >&2
        failed=1
    fi
done
# The script engine runs in korvane-send, without a display: Qt Core and Qml only.
if grep -rnE 'Qt6::(Gui|Widgets)|#include <(QtGui/|QtWidgets/|QGuiApplication|QApplication|QWidget)' "$src/script"; then
    echo "src/script must not use Qt GUI or Widgets" >&2
    failed=1
fi
exit $failed

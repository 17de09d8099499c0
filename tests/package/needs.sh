# Sourced by the tests here: needs PROGRAM... skips the test (exit 77) with the reason when
# one of the programs is not installed.
needs() {
    local program
    for program in "$@"; do
        if ! command -v "$program" >/dev/null; then
            echo "Skipped: $program is not installed (scripts/packages.sh installs it)."
            exit 77
        fi
    done
}

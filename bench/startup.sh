#!/usr/bin/env bash
# Time from program start to the first shown window, for Korvane and for a bare Qt window,
# and the time to show a 50 MB JSON result. Usage: bench/startup.sh [RELEASE_BUILD_DIR]
set -euo pipefail
build=${1:-build/bench}
runs=${RUNS:-21}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A per-user folder of its own, so the demo copy and settings.ini stay out of the real one.
export APPDATA=$work/appdata

median_ms() {
    local what=$1
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$build/bench/korvane_startup_probe" "$what" "$build" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'
}

bare=$(median_ms bare)
korvane=$(median_ms window)
echo "start to first shown window ($QT_QPA_PLATFORM, median of $runs): bare Qt window ${bare} ms, Korvane ${korvane} ms, ratio $(awk -v k="$korvane" -v b="$bare" 'BEGIN { printf "%.2f", k / b }')"
"$build/bench/korvane_largeresult_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

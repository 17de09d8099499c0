#!/usr/bin/env bash
# Formats generated JSON of 1, 10 and 100 MB with FormatResponseBody and with `jq .` and
# prints the throughput and peak memory of both. Each figure is the best of a few runs,
# because the machine is shared.
# Usage: bench/format_vs_jq.sh [release build dir with -DKORVANE_BENCH=ON]
set -euo pipefail

build_dir=${1:-"$(dirname "$0")/../build/bench"}
programs="$build_dir/bench"
runs=${RUNS:-3}
for tool in "$programs/korvane_makebenchjson" "$programs/korvane_formatfile" jq /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command $runs times with its output discarded; prints the best wall time in
# seconds, the best in-process time it reported on standard error (or -) and the
# largest peak resident set size in KB.
measure() {
    local best_wall="" best_inner="" peak=0
    for _ in $(seq "$runs"); do
        local start end wall inner rss
        start=$(date +%s%N)
        /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>"$work/stderr"
        end=$(date +%s%N)
        wall=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')
        inner=$(awk '/^format_seconds/ { print $2 }' "$work/stderr")
        rss=$(tail -n 1 "$work/rss")
        best_wall=$(awk -v a="$wall" -v b="${best_wall:-$wall}" 'BEGIN { print (a < b ? a : b) }')
        if [ -n "$inner" ]; then
            best_inner=$(awk -v a="$inner" -v b="${best_inner:-$inner}" 'BEGIN { print (a < b ? a : b) }')
        fi
        peak=$((rss > peak ? rss : peak))
    done
    echo "$best_wall ${best_inner:--} $peak"
}

printf '%-6s | %-31s | %-20s | %s\n' "" "korvane FormatResponseBody" "jq ." "speed-up"
printf '%-6s | %9s %9s %11s | %8s %11s | %s\n' \
    "size" "format" "process" "peak RSS" "process" "peak RSS" "format / process"
for mb in 1 10 100; do
    file="$work/body-$mb.json"
    "$programs/korvane_makebenchjson" "$mb" >"$file"
    bytes=$(stat -c %s "$file")
    read -r ours_wall ours_format ours_rss < <(measure "$programs/korvane_formatfile" "$file")
    read -r jq_wall _ jq_rss < <(measure jq . "$file")
    awk -v mb="$mb" -v bytes="$bytes" -v ow="$ours_wall" -v of="$ours_format" -v orss="$ours_rss" \
        -v jw="$jq_wall" -v jrss="$jq_rss" 'BEGIN {
        m = bytes / 1048576; k = bytes / 1024
        printf "%3d MB | %6.0f MB/s %4.0f MB/s %5.0f MB %3.1fx | %3.0f MB/s %5.0f MB %3.1fx | %4.1fx / %4.1fx\n",
            mb, m / of, m / ow, orss / 1024, orss / k, m / jw, jrss / 1024, jrss / k, jw / of, jw / ow
    }'
done
echo "format: FormatResponseBody alone, body in memory; process: read file, format, write to /dev/null"

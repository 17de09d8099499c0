#!/usr/bin/env bash
# The answer as a user waits for it: F5 in the real window to a 100 MB and a 1 KB JSON answer
# painted (offscreen, and under Xvfb when xvfb-run is there), the longest the window went
# without running a 10 ms heartbeat meanwhile, its peak memory, and korvane-send fetching and
# formatting the 100 MB against `curl | jq .`. Prints each figure beside its goal. nginx serves
# the JSON on 127.0.0.1 from a temporary folder. Figures are medians of RUNS runs (default 5).
# Folding: the same 100 MB, too many lines to fold, and a 100 MB answer of long lines, few
# enough to fold, each folded and unfolded block by block once the window has its levels.
#
#   bench/answer_window.sh [BUILD_DIR]   (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-5}
require_tools "nginx-light curl jq time" nginx curl jq /usr/bin/time

if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q 'KORVANE_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=ON \
        -DKORVANE_TESTS=OFF > /dev/null
fi
cmake --build "$build" --target korvane_answerwindow_probe korvane-send korvane_makebenchjson > /dev/null
probe="$build/bench/korvane_answerwindow_probe"
send="$build/korvane-send"

make_work_folder
"$build/bench/korvane_makebenchjson" 100 > "$work/www/100mb.json"
# About 1 KB: the first records of the same JSON, closed.
head -c 1100 "$work/www/100mb.json" | sed 's/,{"id":[^{]*$//; s/,{[^{]*$//' > "$work/www/1kb.json"
printf ']' >> "$work/www/1kb.json"
jq -e . "$work/www/1kb.json" > /dev/null
# About 100 MB of records with a 16 KB string each: some 26 000 lines once laid out.
awk 'BEGIN { s = "x"; while (length(s) < 16000) s = s s; s = substr(s, 1, 16000); printf "[";
             for (i = 0; i < 6400; i++) printf "%s{\"id\":%d,\"text\":\"%s\"}", (i ? "," : ""), i, s;
             printf "]" }' > "$work/www/100mb-long-lines.json"
jq -e 'length == 6400' "$work/www/100mb-long-lines.json" > /dev/null
body_bytes=$(stat -c %s "$work/www/100mb.json")

port=$(free_port)
start_nginx "$work" "$port"
url=http://127.0.0.1:$port

# Runs the probe $runs times on one URL; prints the medians of its shown_ms, longest_gap_ms
# and peak_kb, and the largest longest_gap_ms.
probe_runs() {
    local wrapper=$1 file=$2
    : > "$work/probe.out"
    for ((i = 0; i < runs; i++)); do
        $wrapper "$probe" "$url/$file" 2> /dev/null >> "$work/probe.out"
    done
    if [ "$(grep -c '^shown_ms' "$work/probe.out")" -ne "$runs" ]; then
        echo "the window probe failed on $file" >&2
        exit 1
    fi
    local shown gap worst peak
    shown=$(awk '{ print $2 }' "$work/probe.out" | median)
    gap=$(awk '{ print $4 }' "$work/probe.out" | median)
    worst=$(awk '{ print $4 }' "$work/probe.out" | sort -n | tail -1)
    peak=$(awk '{ print $6 }' "$work/probe.out" | median)
    echo "$shown $gap $worst $peak"
}

under_xvfb() {
    xvfb-run -a -s "-screen 0 1600x1000x24" env QT_QPA_PLATFORM=xcb "$@"
}

report_window() {
    local label=$1 wrapper=$2
    read -r s_shown s_gap s_worst _ < <(probe_runs "$wrapper" 1kb.json)
    read -r b_shown b_gap b_worst b_peak < <(probe_runs "$wrapper" 100mb.json)
    printf '%-10s F5 to 1 KB shown        %7s ms   goal <= 20 ms\n' "$label" "$s_shown"
    printf '%-10s F5 to 100 MB shown      %7s ms   goal <= 1000 ms\n' "$label" "$b_shown"
    printf '%-10s longest stall (median, worst of 1 KB and 100 MB runs) %s / %s ms   goal <= 50 ms\n' \
        "$label" "$(printf '%s\n%s\n' "$s_gap" "$b_gap" | sort -n | tail -1)" \
        "$(printf '%s\n%s\n' "$s_worst" "$b_worst" | sort -n | tail -1)"
    awk -v kb="$b_peak" -v b="$body_bytes" -v l="$label" 'BEGIN {
        printf "%-10s peak memory, 100 MB     %7.0f MB = %.2fx the body   goal <= 4x\n", l, kb / 1024, kb * 1024 / b }'
}

# Runs the probe with --fold $runs times on one URL; prints the medians of its fold_blocks,
# fold_ready_ms, longest_fold_ms and longest_gap_ms, and the largest longest_fold_ms and
# longest_gap_ms.
fold_runs() {
    local wrapper=$1 file=$2
    : > "$work/fold.out"
    for ((i = 0; i < runs; i++)); do
        $wrapper "$probe" --fold "$url/$file" 2> /dev/null >> "$work/fold.out"
    done
    if [ "$(grep -c '^shown_ms.*longest_fold_ms' "$work/fold.out")" -ne "$runs" ]; then
        echo "the window probe failed to fold $file" >&2
        exit 1
    fi
    local column
    for column in 12 10 14 4; do
        awk -v c=$column '{ print $c }' "$work/fold.out" | median
    done | tr '\n' ' '
    for column in 14 4; do
        awk -v c=$column '{ print $c }' "$work/fold.out" | sort -n | tail -1
    done | tr '\n' ' '
    echo
}

report_folding() {
    local label=$1 wrapper=$2 file blocks ready fold gap fold_worst gap_worst
    for file in 100mb.json 100mb-long-lines.json; do
        read -r blocks ready fold gap fold_worst gap_worst < <(fold_runs "$wrapper" "$file")
        printf '%-10s fold %-21s %4s blocks folded and unfolded, ready %5s ms after shown\n' \
            "$label" "$file" "$blocks" "$ready"
        printf '%-10s      longest toggle %s / %s ms, longest stall (median / worst) %s / %s ms   goal <= 50 ms\n' \
            "$label" "$fold" "$fold_worst" "$gap" "$gap_worst"
    done
}

echo "Answer window benchmark: $runs runs each, medians; body $((body_bytes / 1048576)) MB of generated JSON"
report_window offscreen "env QT_QPA_PLATFORM=offscreen"
report_folding offscreen "env QT_QPA_PLATFORM=offscreen"
if command -v xvfb-run > /dev/null; then
    report_window Xvfb under_xvfb
    report_folding Xvfb under_xvfb
else
    echo "Xvfb        skipped: apt-get install xvfb"
fi

# Each tool runs its own series: right after jq has given its 800 MB back, a virtual
# machine that returns freed memory to its host makes the next process's fresh memory slow.
printf 'GET %s/100mb.json\n' "$url" > "$work/big.rest"
: > "$work/send.times"
: > "$work/jq.times"
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$send" "$work/big.rest" > /dev/null 2>&1
    echo "$(($(date +%s%N) - start)) $(cat "$work/rss")" >> "$work/send.times"
done
for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    curl -s "$url/100mb.json" | jq . > /dev/null
    echo "$(($(date +%s%N) - start))" >> "$work/jq.times"
done
send_ms=$(cut -d' ' -f1 "$work/send.times" | median | awk '{ printf "%.0f", $1 / 1e6 }')
send_kb=$(cut -d' ' -f2 "$work/send.times" | median)
jq_ms=$(median < "$work/jq.times" | awk '{ printf "%.0f", $1 / 1e6 }')
awk -v s="$send_ms" -v j="$jq_ms" -v kb="$send_kb" -v b="$body_bytes" 'BEGIN {
    printf "korvane-send 100 MB: %d ms, curl | jq . %d ms = %.3fx   goal <= 0.05x; peak %.0f MB = %.2fx the body\n",
        s, j, s / j, kb / 1024, kb * 1024 / b }'

#!/usr/bin/env bash
# Times reading a generated project of 20,000 .rest files in 1,000 folders against find over
# the same folder, in the same run: the plain folder scan and, when the window is built,
# ReloadTree itself (offscreen, including the repaint that follows it).
# Usage: bench/tree_vs_find.sh [build folder configured with -DKORVANE_BENCH=ON, Release]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}

benches=(workspace_scan_bench)
targets=$(cmake --build "$build" --target help)
if grep -q '^workspace_tree_bench:' <<<"$targets"; then
    benches+=(workspace_tree_bench)
fi
cmake --build "$build" --target "${benches[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$work/project
mkdir -p "$work/appdata"

# 20 groups of 49 folders: 1,000 folders, each with 20 request files.
for group in $(seq -w 1 20); do
    mkdir -p "$project/group$group"
    (cd "$project/group$group" && mkdir folder{01..49})
done
find "$project" -mindepth 1 -type d -print0 |
    while IFS= read -r -d '' folder; do
        (cd "$folder" && touch request{01..20}.rest)
    done
echo "project: $(find "$project" -mindepth 1 -type d | wc -l) folders," \
    "$(find "$project" -type f -name '*.rest' | wc -l) request files"

export QT_QPA_PLATFORM=offscreen APPDATA=$work/appdata
for bench in "${benches[@]}"; do
    "$build/bench/$bench" --benchmark_out="$work/$bench.json" --benchmark_out_format=json \
        "$project"
    jq -r '[.benchmarks[] | {(.name): .real_time}] | add as $t
        | ($t | keys_unsorted | map(select(. != "find")) | .[0]) as $subject
        | "\($subject): \($t[$subject] * 10 | round / 10) ms   find: \($t.find * 10 | round / 10) ms   ratio: \($t[$subject] / $t.find * 100 | round / 100)"' \
        "$work/$bench.json"
done

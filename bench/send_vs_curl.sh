#!/usr/bin/env bash
# Times korvane-send against curl on the same local nginx: files of 1 KB and 100 MB over HTTP,
# and 1 KB over HTTPS. Prints the median wall time of each tool, their ratio and the peak
# memory. Needs nginx (nginx-light), curl and GNU time. nginx serves only on 127.0.0.1 from a
# temporary folder and is stopped at the end.
#
#   bench/send_vs_curl.sh [BUILD_DIR]     (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
small_runs=${SMALL_RUNS:-21}
big_runs=${BIG_RUNS:-9}

require_tools "nginx-light curl time openssl" nginx curl /usr/bin/time openssl

build_release "$build" korvane-send
send="$build/korvane-send"

make_work_folder

head -c 1000 /dev/urandom > "$work/www/1kb.bin"
head -c 100000000 /dev/urandom > "$work/www/100mb.bin"

make_server_certificate "$work"

http_port=$(free_port)
https_port=$(free_port)
start_nginx "$work" "$http_port" "$https_port"

export SSL_CERT_FILE="$work/ca.pem"

# Runs one command with its output thrown away; prints "nanoseconds peak-kilobytes".
measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo "$((end - start)) $(cat "$work/rss")"
}

# Checks that korvane-send got the whole body before any time is taken.
check() {
    local url=$1 file=$2
    printf 'GET %s\n' "$url" > "$work/request.rest"
    "$send" "$work/request.rest" > "$work/result" 2> /dev/null
    local size expected
    size=$(stat -c %s "$work/result")
    expected=$(stat -c %s "$file")
    if [ "$size" -le "$expected" ] || ! head -c 8 "$work/result" | grep -q "HTTP 200"; then
        echo "korvane-send did not get $url" >&2
        exit 1
    fi
}

compare() {
    local label=$1 url=$2 file=$3 runs=$4
    check "$url" "$file"
    printf 'GET %s\n' "$url" > "$work/request.rest"
    : > "$work/curl.times"
    : > "$work/send.times"
    for ((i = 0; i < runs; i++)); do
        measure curl -s -o /dev/null --cacert "$work/ca.pem" "$url" >> "$work/curl.times"
        measure "$send" "$work/request.rest" >> "$work/send.times"
    done
    local curl_ms send_ms curl_kb send_kb
    curl_ms=$(cut -d' ' -f1 "$work/curl.times" | median | awk '{ printf "%.1f", $1 / 1e6 }')
    send_ms=$(cut -d' ' -f1 "$work/send.times" | median | awk '{ printf "%.1f", $1 / 1e6 }')
    curl_kb=$(cut -d' ' -f2 "$work/curl.times" | median)
    send_kb=$(cut -d' ' -f2 "$work/send.times" | median)
    local body_bytes
    body_bytes=$(stat -c %s "$file")
    local memory
    memory=$(awk -v c="$curl_kb" -v s="$send_kb" -v b="$body_bytes" 'BEGIN {
        printf "peak memory curl %.1f MB, korvane-send %.1f MB", c / 1024, s / 1024
        if (b >= 1048576) printf " (%.2fx the body)", s * 1024 / b
    }')
    printf '%-12s %3d runs  curl %7s ms  korvane-send %7s ms  ratio %s  %s\n' "$label" "$runs" \
        "$curl_ms" "$send_ms" "$(awk -v a="$send_ms" -v b="$curl_ms" 'BEGIN { printf "%.2f", a / b }')" \
        "$memory"
}

echo "korvane-send: $send (median wall time of interleaved runs)"
compare "1 KB http" "http://127.0.0.1:$http_port/1kb.bin" "$work/www/1kb.bin" "$small_runs"
compare "1 KB https" "https://127.0.0.1:$https_port/1kb.bin" "$work/www/1kb.bin" "$small_runs"
compare "100 MB http" "http://127.0.0.1:$http_port/100mb.bin" "$work/www/100mb.bin" "$big_runs"

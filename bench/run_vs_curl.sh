#!/usr/bin/env bash
# Times a run of many requests over one connection: korvane-send sending a .http file of
# GETs against curl fetching the same URLs from a config file (-K), both on the same local
# nginx, 200 over HTTPS and 1,000 over plain HTTP. Prints the median wall time of each tool
# and their ratio. Needs nginx (nginx-light), curl and openssl. nginx serves only on
# 127.0.0.1 from a temporary folder and is stopped at the end.
#
#   bench/run_vs_curl.sh [BUILD_DIR]     (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-7}

require_tools "nginx-light curl openssl" nginx curl openssl

build_release "$build" korvane-send
send="$build/korvane-send"

make_work_folder
head -c 1000 /dev/urandom > "$work/www/1kb.bin"

make_server_certificate "$work"

http_port=$(free_port)
https_port=$(free_port)
# Every request of a run on one connection, for both tools.
start_nginx "$work" "$http_port" "$https_port" "keepalive_requests 100000;"
export SSL_CERT_FILE="$work/ca.pem"

# Writes NAME.http with COUNT GETs of URL, and NAME.curl with the same URLs for curl -K.
write_run() {
    local name=$1 url=$2 count=$3
    : > "$work/$name.http"
    : > "$work/$name.curl"
    for ((i = 0; i < count; i++)); do
        printf 'GET %s\n###\n' "$url" >> "$work/$name.http"
        printf 'url = "%s"\noutput = "/dev/null"\n' "$url" >> "$work/$name.curl"
    done
}

compare() {
    local label=$1 name=$2 count=$3
    local answers
    answers=$("$send" "$work/$name.http" 2> /dev/null | grep -c '^HTTP 200' || true)
    if [ "$answers" != "$count" ]; then
        echo "korvane-send got $answers of $count answers for $label" >&2
        exit 1
    fi
    run_curl() { curl -s --cacert "$work/ca.pem" -K "$work/$name.curl"; }
    run_send() { "$send" "$work/$name.http"; }
    time_interleaved 1 run_curl run_send
    printf '%-22s %3d runs  curl %8s ms  korvane-send %8s ms  ratio %s\n' "$label" "$runs" \
        "$first_ms" "$second_ms" "$ratio"
}

write_run https "https://127.0.0.1:$https_port/1kb.bin" 200
write_run http "http://127.0.0.1:$http_port/1kb.bin" 1000
echo "korvane-send: $send (median wall time of interleaved runs)"
compare "200 GETs https" https 200
compare "1,000 GETs http" http 1000

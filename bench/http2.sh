#!/usr/bin/env bash
# Times HTTP/2 against curl on the same local nginx with http2 on: a run of 100 GETs of 1 KB
# over one connection (korvane-send sending a .http file whose requests ask for HTTP/2, curl
# fetching the same URLs from a config file, -K) over TLS where ALPN picks h2 (curl --http2),
# and a single 100 MB download over TLS and with prior knowledge over plain http (h2c, curl
# --http2-prior-knowledge). The run is not timed over h2c: curl 7.88 fails every transfer
# after the first on a reused h2c connection (exit status 16). Prints the median wall time of
# each tool and their ratio. Needs nginx (nginx-light), curl and openssl. nginx serves only on
# 127.0.0.1 from a temporary folder and is stopped at the end.
#
#   bench/http2.sh [BUILD_DIR]     (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-7}
big_runs=${BIG_RUNS:-5}

require_tools "nginx-light curl openssl" nginx curl openssl

build_release "$build" korvane-send
send="$build/korvane-send"

make_work_folder
head -c 1000 /dev/urandom > "$work/www/1kb.bin"
head -c 100000000 /dev/urandom > "$work/www/100mb.bin"
make_server_certificate "$work"

h2c_port=$(free_port)
tls_port=$(free_port)
# HTTP/2 on both ports: h2c with prior knowledge, and h2 over TLS.
start_nginx "$work" "$h2c_port" "$tls_port" "keepalive_requests 100000;" http2
export SSL_CERT_FILE="$work/ca.pem"

# Writes NAME.http with COUNT GETs of URL asking for HTTP/2, and NAME.curl with the same URLs
# for curl -K.
write_run() {
    local name=$1 url=$2 count=$3
    : > "$work/$name.http"
    : > "$work/$name.curl"
    for ((i = 0; i < count; i++)); do
        printf 'GET %s HTTP/2\n###\n' "$url" >> "$work/$name.http"
        printf 'url = "%s"\noutput = "/dev/null"\n' "$url" >> "$work/$name.curl"
    done
}

# Checks that korvane-send got COUNT answers with 200 for NAME.http, over HTTP/2.
check() {
    local name=$1 count=$2 answers
    answers=$("$send" "$work/$name.http" 2> /dev/null | grep -c '^HTTP 200' || true)
    if [ "$answers" != "$count" ]; then
        echo "korvane-send got $answers of $count answers for $name" >&2
        exit 1
    fi
    "$send" -v "$work/$name.http" > /dev/null 2> "$work/exchange" || true
    if ! grep -q 'Protocol HTTP/2' "$work/exchange"; then
        echo "korvane-send did not speak HTTP/2 for $name" >&2
        exit 1
    fi
}

run_curl() {
    curl -s "$curl_flag" --cacert "$work/ca.pem" -K "$work/$name.curl" "$@"
}

check_curl() {
    local answers
    answers=$(run_curl -w '%{http_code}\n' | grep -c '^200$' || true)
    if [ "$answers" != "$count" ]; then
        echo "curl got $answers of $count answers for $name" >&2
        exit 1
    fi
}

compare() {
    local label=$1 name=$2 count=$3 curl_flag=$4
    check "$name" "$count"
    check_curl
    run_send() { "$send" "$work/$name.http"; }
    time_interleaved 1 run_curl run_send
    printf '%-24s %3d runs  curl %8s ms  korvane-send %8s ms  ratio %s\n' "$label" "$runs" \
        "$first_ms" "$second_ms" "$ratio"
}

write_run run-h2 "https://127.0.0.1:$tls_port/1kb.bin" 100
write_run big-h2c "http://127.0.0.1:$h2c_port/100mb.bin" 1
write_run big-h2 "https://127.0.0.1:$tls_port/100mb.bin" 1
echo "korvane-send: $send (median wall time of interleaved runs)"
compare "100 GETs 1 KB h2" run-h2 100 --http2
runs=$big_runs
compare "100 MB h2c" big-h2c 1 --http2-prior-knowledge
compare "100 MB h2" big-h2 1 --http2

#!/usr/bin/env bash
# Times korvane-send asking korvane-echo against asking nginx on loopback: a 1 KB answer to a
# GET (nginx serves a 1 KB file, korvane-echo /bytes/1000) and a POST of a 1 KB body (nginx
# answers it from a fixed location, korvane-echo echoes it). Prints the median wall time of each
# and their ratio. Needs nginx (nginx-light). Both servers listen only on 127.0.0.1 and are
# stopped at the end.
#
#   bench/echo_vs_nginx.sh [BUILD_DIR]     (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-41}

require_tools nginx-light nginx

build_release "$build" korvane-send korvane-echo
send="$build/korvane-send"

make_work_folder
head -c 1000 /dev/urandom > "$work/www/1kb.bin"
head -c 1000 /dev/zero | tr '\0' 'k' > "$work/1kb.txt"

nginx_port=$(free_port)
start_nginx "$work" "$nginx_port" "" "location = /post { return 200 '{\"ok\": true}'; }"

"$build/korvane-echo" --port 0 > "$work/echo.out" &
stop_pids+=($!)
until [ -s "$work/echo.out" ]; do
    kill -0 "${stop_pids[-1]}" || exit 1
    sleep 0.1
done
echo_port=$(sed -n 's#.*http://127.0.0.1:\([0-9]*\)/.*#\1#p' "$work/echo.out")

# Checks that the request is answered with 200 before any time is taken.
check() {
    "$send" "$1" > "$work/result" 2> /dev/null || true
    if ! head -c 8 "$work/result" | grep -q "HTTP 200"; then
        echo "korvane-send got no 200 for $(head -n 1 "$1")" >&2
        exit 1
    fi
}

# A request file: method, URL, and for a POST the 1 KB body.
request() {
    local file=$1 method=$2 url=$3
    if [ "$method" = POST ]; then
        { printf 'POST %s\nContent-Type: text/plain\n\n' "$url"; cat "$work/1kb.txt"; } > "$file"
    else
        printf 'GET %s\n' "$url" > "$file"
    fi
}

compare() {
    local label=$1 method=$2 nginx_path=$3 echo_path=$4
    request "$work/nginx.rest" "$method" "http://127.0.0.1:$nginx_port$nginx_path"
    request "$work/echo.rest" "$method" "http://127.0.0.1:$echo_port$echo_path"
    check "$work/nginx.rest"
    check "$work/echo.rest"
    send_to_nginx() { "$send" "$work/nginx.rest"; }
    send_to_echo() { "$send" "$work/echo.rest"; }
    time_interleaved 2 send_to_nginx send_to_echo
    printf '%-14s %3d runs  nginx %6s ms  korvane-echo %6s ms  ratio %s\n' "$label" "$runs" \
        "$first_ms" "$second_ms" "$ratio"
}

echo "korvane-send $send to nginx and to korvane-echo (median wall time of interleaved runs)"
compare "GET 1 KB" GET /1kb.bin /bytes/1000
compare "POST 1 KB" POST /post /post

#!/usr/bin/env bash
# Times a test run: korvane-send sending a .http file of 1,000 GETs, each with a response
# handler test and two ?? checks, against curl fetching the same URLs from a config file (-K),
# both over one connection to the same local nginx. Prints the median wall time of each tool
# and their ratio. Needs nginx (nginx-light), curl and openssl. nginx serves only on 127.0.0.1
# from a temporary folder and is stopped at the end.
#
#   bench/tests_vs_curl.sh [BUILD_DIR]     (default build/bench: a Release build is made there)
set -euo pipefail
source "$(dirname "$0")/benchlib.sh"
cd "$(dirname "$0")/.."

build=${1:-build/bench}
runs=${RUNS:-7}
count=1000

require_tools "nginx-light curl openssl" nginx curl openssl

build_release "$build" korvane-send
send="$build/korvane-send"

make_work_folder
printf '{"id": 7, "name": "item", "tags": ["a", "b"]}' > "$work/www/item.json"
make_server_certificate "$work"

http_port=$(free_port)
https_port=$(free_port)
start_nginx "$work" "$http_port" "$https_port" "keepalive_requests 100000;"

url="http://127.0.0.1:$http_port/item.json"
: > "$work/tests.http"
: > "$work/tests.curl"
for ((i = 0; i < count; i++)); do
    cat >> "$work/tests.http" << HTTP
### item $i
GET $url

> {%
    client.test("item found", function() {
        client.assert(response.status === 200, "status " + response.status);
        client.assert(response.body.id === 7);
    });
%}
?? status == 200
?? body \$.name == item

HTTP
    printf 'url = "%s"\noutput = "/dev/null"\n' "$url" >> "$work/tests.curl"
done

if ! "$send" --quiet "$work/tests.http" 2> "$work/tests.log"; then
    echo "the test run did not pass:" >&2
    tail -5 "$work/tests.log" >&2
    exit 1
fi
tail -1 "$work/tests.log"

run_curl() { curl -s -K "$work/tests.curl"; }
run_tests() { "$send" --quiet "$work/tests.http"; }
time_interleaved 1 run_curl run_tests
echo "korvane-send: $send (median wall time of interleaved runs)"
printf '%-30s %3d runs  curl %8s ms  korvane-send %8s ms  ratio %s\n' \
    "1,000 GETs, 3,000 tests" "$runs" "$first_ms" "$second_ms" "$ratio"

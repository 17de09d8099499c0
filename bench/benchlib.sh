# Helpers the benchmark scripts share; sourced, not run.

# A TCP port on 127.0.0.1 that nothing listens on.
free_port() {
    local port
    while true; do
        port=$((20000 + RANDOM % 20000))
        if ! (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then
            echo "$port"
            return
        fi
    done
}

# Stops the benchmark unless every TOOL is installed, naming PACKAGES to install.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "missing $tool: apt-get install $packages" >&2
            exit 2
        fi
    done
}

# Builds TARGETs in the Release build folder BUILD, configuring it first when it is new.
build_release() {
    local build=$1
    shift
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF > /dev/null
    fi
    cmake --build "$build" --target "$@" > /dev/null
}

# Nanoseconds a command takes, its output thrown away.
elapsed() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    echo "$((end - start))"
}

# The median of the numbers on standard input, one per line.
median() {
    sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the commands (or functions) FIRST and SECOND $runs times each, interleaved, and sets
# first_ms and second_ms to their median wall times in milliseconds with DECIMALS places, and
# ratio to second_ms / first_ms. Keeps its timings in $work.
time_interleaved() {
    local decimals=$1 first=$2 second=$3 i
    : > "$work/first.times"
    : > "$work/second.times"
    for ((i = 0; i < runs; i++)); do
        elapsed "$first" >> "$work/first.times"
        elapsed "$second" >> "$work/second.times"
    done
    first_ms=$(median < "$work/first.times" | awk -v d="$decimals" '{ printf "%." d "f", $1 / 1e6 }')
    second_ms=$(median < "$work/second.times" | awk -v d="$decimals" '{ printf "%." d "f", $1 / 1e6 }')
    ratio=$(awk -v a="$second_ms" -v b="$first_ms" 'BEGIN { printf "%.2f", a / b }')
}

# Processes stop_benchmark ends.
stop_pids=()

# Makes a temporary folder for the benchmark's files in $work, with www/ for nginx to serve
# (its workers run as another user and must read it), and has it removed at exit once the
# processes in stop_pids have ended.
make_work_folder() {
    work=$(mktemp -d /tmp/korvane-bench-XXXXXX)
    chmod 755 "$work"
    mkdir -p "$work/www"
    trap stop_benchmark EXIT
}

stop_benchmark() {
    local pid
    for pid in "${stop_pids[@]}"; do
        kill "$pid" 2> /dev/null || true
        wait "$pid" 2> /dev/null || true
    done
    rm -rf "$work"
}

# A certification authority (WORK/ca.pem) and a server certificate for 127.0.0.1 that it
# issued (WORK/server.pem, WORK/server.key), made for this run.
make_server_certificate() {
    local work=$1
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
        -subj "/CN=Bench CA" -keyout "$work/ca.key" -out "$work/ca.pem" 2> /dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$work/server.key" -out "$work/server.csr" 2> /dev/null
    printf 'subjectAltName=IP:127.0.0.1\n' > "$work/san.ext"
    openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
        -CAcreateserial -days 1 -extfile "$work/san.ext" -out "$work/server.pem" 2> /dev/null
}

# Starts nginx in the background serving WORK/www on 127.0.0.1:HTTP_PORT, and on HTTPS_PORT
# with WORK/server.pem and WORK/server.key when that port is not empty, with EXTRA added to
# its server block and FLAGS ("http2") to its listen lines; returns once it listens, with its
# process id in stop_pids.
start_nginx() {
    local work=$1 http_port=$2 https_port=${3:-} extra=${4:-} flags=${5:-}
    local tls=""
    if [ -n "$https_port" ]; then
        tls="listen 127.0.0.1:$https_port ssl $flags;
        ssl_certificate $work/server.pem;
        ssl_certificate_key $work/server.key;"
    fi
    mkdir -p "$work/temp" "$work/logs"
    cat > "$work/nginx.conf" << CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/temp;
    proxy_temp_path $work/temp;
    fastcgi_temp_path $work/temp;
    uwsgi_temp_path $work/temp;
    scgi_temp_path $work/temp;
    default_type application/octet-stream;
    types { application/json json; }
    server {
        listen 127.0.0.1:$http_port $flags;
        $tls
        root $work/www;
        $extra
    }
}
CONF
    nginx -c "$work/nginx.conf" -p "$work" &
    local nginx_pid=$!
    stop_pids+=("$nginx_pid")
    until (exec 3<> "/dev/tcp/127.0.0.1/${https_port:-$http_port}") 2> /dev/null; do
        kill -0 "$nginx_pid" || { cat "$work/logs/error.log" >&2; exit 1; }
        sleep 0.1
    done
}

# Shared pieces of the benchmark scripts: a private nginx on 127.0.0.1, and timing of one
# command (wall seconds and peak resident memory) through GNU time.

# Installs the Debian packages a benchmark needs, only those missing.
bench_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# nginx_start ROOT_DIR WORK_DIR [SERVER_CONF]: serves ROOT_DIR on a free port of 127.0.0.1;
# sets NGINX_PORT. SERVER_CONF is extra nginx configuration for the server block.
nginx_start() {
    local root=$1 work=$2 extra=${3:-}
    NGINX_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    mkdir -p "$work/nginx"
    # nginx's workers run as an unprivileged user: they must be able to read the site.
    chmod a+rx "$work"
    chmod -R a+rX "$root"
    cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    # One short line per request: measure counts what each run asked for.
    log_format method '\$request_method';
    access_log $work/nginx/access.log method;
    default_type text/html;
    types { text/html html; image/jpeg jpg; image/png png; application/octet-stream bin; }
    sendfile on;
    etag off; # wget2 skips pages whose ETag it has seen; every page here is distinct
    keepalive_requests 100000;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$NGINX_PORT;
        root $root;
        $extra
    }
}
CONF
    NGINX_ACCESS_LOG=$work/nginx/access.log
    nginx -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log"
    trap 'nginx_stop "'"$work"'"' EXIT
}

nginx_stop() {
    [ -f "$1/nginx/nginx.pid" ] && kill "$(cat "$1/nginx/nginx.pid")" 2>/dev/null || true
}

# measure NAME COMMAND...: runs the command BENCH_RUNS times (default 3), prints the median wall
# time, its CPU time (user + system), the largest peak resident memory, the requests the local
# nginx saw and the context switches of the median run, and stores them in WALL_<NAME>,
# CPU_<NAME>, RSS_<NAME>, REQ_<NAME> and CTX_<NAME>, and the largest exit code in RC_<NAME>. BENCH_BEFORE,
# when set, is evaluated before each run, untimed (to give every run a fresh empty folder, say).
# BENCH_TIMEOUT, when set, stops a run after that many seconds (exit code 124, 137 when killed) and
# kills it five seconds later: a busy program may not get to its stop.
measure() {
    local name=$1; shift
    local runs=() rss=0 rc=0 r limit=() log=${NGINX_ACCESS_LOG:-} before after
    [ -n "${BENCH_TIMEOUT:-}" ] && limit=(timeout -k 5 "$BENCH_TIMEOUT")
    for _ in $(seq "${BENCH_RUNS:-3}"); do
        if [ -n "${BENCH_BEFORE:-}" ]; then eval "$BENCH_BEFORE"; fi
        r=0
        before=0; [ -n "$log" ] && before=$(wc -l < "$log")
        /usr/bin/time -f '%e %M %U %S %w %c' -o "$BENCH_WORK/time.txt" "${limit[@]}" "$@" >/dev/null 2>"$BENCH_WORK/stderr.txt" || r=$?
        after=0; [ -n "$log" ] && after=$(wc -l < "$log")
        [ "$r" -gt "$rc" ] && rc=$r
        read -r wall kb user sys voluntary involuntary < <(tail -n 1 "$BENCH_WORK/time.txt")
        runs+=("$wall $(echo "$user + $sys" | bc -l) $((after - before)) $((voluntary + involuntary))")
        [ "$kb" -gt "$rss" ] && rss=$kb
    done
    local median cpu requests switches
    read -r median cpu requests switches < <(printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(( (${#runs[@]} + 1) / 2 ))p")
    printf '%-28s wall %8.2f s   CPU %8.2f s   peak RSS %8.1f MiB   requests %7d   switches %7d\n' \
        "$name" "$median" "$cpu" "$(echo "$rss / 1024" | bc -l)" "$requests" "$switches"
    eval "WALL_$name=$median; CPU_$name=$cpu; RSS_$name=$rss; RC_$name=$rc; REQ_$name=$requests; CTX_$name=$switches"
}

# ratio A B: A's wall time divided by B's.
ratio() {
    local a="WALL_$1" b="WALL_$2"
    echo "scale=2; ${!a} / ${!b}" | bc -l
}

# A scratch folder for the run ($BENCH_WORK, removed at exit) holding the program folder of
# the run and the served site ($site).
bench_workdir() {
    BENCH_WORK=$(mktemp -d)
    trap 'rm -rf "$BENCH_WORK"' EXIT
    trap 'exit 130' INT TERM
    export TROVEX_HOME=$BENCH_WORK/home
    mkdir -p "$TROVEX_HOME"
    site=$BENCH_WORK/site
}

#!/usr/bin/env bash
# Politeness: 200 files on a local server that answers two requests at a time and 429 with
# "Retry-After: 2" beyond that, each file taking 0.1 s to serve. trovex-cli (its defaults: 10
# files at once, 6 connections a host) must save all 200 and send no request inside a wait the
# server asked for (past its first 0.25 s, in which requests sent before the 429 was read may
# still come). Prints the wall time of that run, of a second run that starts from the step the
# first one kept, and of trovex-cli -j 2 that never meets the limit (2 connections at full
# speed), with the ratios against the last; the goal is at most 1.5x.
# Usage: bench/polite.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install time bc python3 curl
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cli=$build/src/cli/trovex-cli

bench_workdir
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
stats=$BENCH_WORK/stats.txt
/usr/bin/python3 - "$port" "$stats" <<'PY' &
import http.server, sys, threading, time
port, stats = int(sys.argv[1]), sys.argv[2]
LIMIT, RETRY, GRACE, SERVE = 2, 2, 0.25, 0.1
lock = threading.Lock()
state = {'in': 0, 'max': 0, 'refused': 0, 'early': 0, 'from': 0.0, 'until': 0.0, 'served': 0}
BODY = b'\x89PNG' + b'x' * 4000

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def do_GET(self):
        now = time.monotonic()
        with lock:
            if state['from'] + GRACE < now < state['until']:
                state['early'] += 1
            refuse = state['in'] >= LIMIT
            if refuse:
                state['refused'] += 1
                state['from'], state['until'] = now, now + RETRY
            else:
                state['in'] += 1
                state['max'] = max(state['max'], state['in'])
        if refuse:
            self.send_response(429)
            self.send_header('Retry-After', str(RETRY))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        try:
            time.sleep(SERVE)
            self.send_response(200)
            self.send_header('Content-Type', 'image/png')
            self.send_header('Content-Length', str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
            self.wfile.flush()
        finally:
            with lock:
                state['in'] -= 1
                state['served'] += 1
    def do_POST(self):
        # The bench asks for the counts and starts them anew.
        with lock:
            line = '%(served)d %(refused)d %(early)d %(max)d\n' % state
            state.update({'refused': 0, 'early': 0, 'max': 0, 'served': 0, 'from': 0.0, 'until': 0.0})
        with open(stats, 'w') as f:
            f.write(line)
        self.send_response(204)
        self.send_header('Content-Length', '0')
        self.end_headers()

server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
server.daemon_threads = True
# The bench's own end stops it, at the latest after ten minutes.
threading.Timer(600, server.shutdown).start()
server.serve_forever()
PY
server_pid=$!
trap 'kill $server_pid 2>/dev/null; rm -rf "$BENCH_WORK"' EXIT
for _ in $(seq 50); do
    curl -s -o /dev/null -X POST "http://127.0.0.1:$port/" && break
    sleep 0.1
done
list=$BENCH_WORK/list.txt
for i in $(seq 0 199); do echo "http://127.0.0.1:$port/f$i.png"; done > "$list"

export BENCH_RUNS=1
limits=$TROVEX_HOME/HostLimits.txt
failed=0
# run NAME [OPTIONS...]: one download of the list into a fresh folder; checks the outcome.
run() {
    local name=$1; shift
    rm -rf "$BENCH_WORK/out"
    measure "$name" "$cli" -q -i "$list" -o "$BENCH_WORK/out" "$@"
    curl -s -o /dev/null -X POST "http://127.0.0.1:$port/"
    local saved served refused early most
    saved=$(find "$BENCH_WORK/out" -type f -name '*.png' | wc -l)
    read -r served refused early most < "$stats"
    printf '%-28s saved %d of 200, served %d, refused %d, requests inside a wait %d, most at once %d\n' \
        "" "$saved" "$served" "$refused" "$early" "$most"
    local rc="RC_$name"
    if [ "${!rc}" -ne 0 ] || [ "$saved" -ne 200 ] || [ "$early" -ne 0 ]; then
        echo "FAIL: $name" >&2
        failed=1
    fi
}

rm -f "$limits"
run fresh
echo "kept step: $(tr '\t\r\n' '=  ' < "$limits" 2>/dev/null || echo none)"
run remembered
rm -f "$limits"
run two_at_full_speed -j 2

echo
echo "fresh / two at full speed:      $(ratio fresh two_at_full_speed)x (goal <= 1.5)"
echo "remembered / two at full speed: $(ratio remembered two_at_full_speed)x"
exit $failed

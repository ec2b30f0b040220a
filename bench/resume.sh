#!/usr/bin/env bash
# Resume: a 200 MB file served at about 20 MB/s (all connections together), trovex-cli killed
# with kill -9 once half of it was sent, then the same command again. Checks that the second run
# finishes the file byte for byte, starts with a range request past byte 0, and that the server
# sent at most 1.6x the file's size in all. Then the same with the file replaced on the server
# between the two runs: the new version must be saved, byte for byte.
# Usage: bench/resume.sh [BUILD_DIR] [SPLIT]   (default build/release, -s 1)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
split=${2:-1}
. "$here/lib.sh"

bench_install python3 curl bc
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cli=$build/src/cli/trovex-cli

bench_workdir
size=$((200 * 1024 * 1024))
head -c "$size" /dev/urandom > "$BENCH_WORK/v1.bin"
head -c "$((size - 4096))" /dev/urandom > "$BENCH_WORK/v2.bin"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
stats=$BENCH_WORK/stats.txt
/usr/bin/python3 - "$port" "$stats" "$BENCH_WORK" <<'PY' &
import http.server, os, re, sys, threading, time
port, stats, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
RATE, PIECE = 20 * 1024 * 1024, 64 * 1024
lock = threading.Lock()
state = {'version': 'v1', 'sent': 0, 'due': 0.0, 'first_range': None}

def pace(n):
    with lock:
        state['due'] = max(state['due'], time.monotonic()) + n / RATE
        due = state['due']
    time.sleep(max(0.0, due - time.monotonic()))

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def do_GET(self):
        with lock:
            version = state['version']
            if state['first_range'] is None:
                state['first_range'] = self.headers.get('Range', '')
        path = os.path.join(work, version + '.bin')
        total = os.path.getsize(path)
        etag = '"%s"' % version
        start, end, status = 0, total - 1, 200
        match = re.fullmatch(r'bytes=(\d+)-(\d*)', self.headers.get('Range', ''))
        if_range = self.headers.get('If-Range')
        if match and (if_range is None or if_range == etag):
            start = int(match.group(1))
            end = min(int(match.group(2)), total - 1) if match.group(2) else total - 1
            status = 206
        self.send_response(status)
        self.send_header('Content-Type', 'application/octet-stream')
        self.send_header('Accept-Ranges', 'bytes')
        self.send_header('ETag', etag)
        self.send_header('Content-Length', str(end - start + 1))
        if status == 206:
            self.send_header('Content-Range', 'bytes %d-%d/%d' % (start, end, total))
        self.end_headers()
        with open(path, 'rb') as f:
            f.seek(start)
            left = end - start + 1
            while left > 0:
                piece = f.read(min(PIECE, left))
                pace(len(piece))
                try:
                    self.wfile.write(piece)
                except OSError:
                    return
                with lock:
                    state['sent'] += len(piece)
                left -= len(piece)
    def do_POST(self):
        # Any path: the bytes sent and the first Range asked for since the last POST;
        # /replace also changes the file to its second version.
        with lock:
            if self.path == '/replace':
                state['version'] = 'v2'
            line = '%d %s\n' % (state['sent'], state['first_range'] or '-')
            state['sent'], state['first_range'] = 0, None
        with open(stats, 'w') as f:
            f.write(line)
        self.send_response(204)
        self.send_header('Content-Length', '0')
        self.end_headers()

server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
server.daemon_threads = True
threading.Timer(600, server.shutdown).start()
server.serve_forever()
PY
server_pid=$!
trap 'kill $server_pid 2>/dev/null; rm -rf "$BENCH_WORK"' EXIT
for _ in $(seq 50); do
    curl -s -o /dev/null -X POST "http://127.0.0.1:$port/stats" && break
    sleep 0.1
done
url="http://127.0.0.1:$port/big.bin"
failed=0

sent() {
    curl -s -o /dev/null -X POST "http://127.0.0.1:$port/${1:-stats}"
    read -r SENT FIRST_RANGE < "$stats"
}

# resume NAME EXPECTED_FILE [replace]: the killed run and the run that finishes it.
resume() {
    local name=$1 expected=$2 change=${3:-}
    local out=$BENCH_WORK/out-$name
    sent
    echo "$url" | "$cli" -q -i - -o "$out" -s "$split" &
    local pid=$!
    while :; do
        sleep 0.2
        # Each look resets the server's count: the sum is kept here.
        sent
        killed_sent=$(( ${killed_sent:-0} + SENT ))
        [ "$killed_sent" -ge $((size / 2)) ] && break
    done
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    local first=$killed_sent
    killed_sent=0
    if [ -n "$change" ]; then sent replace; first=$((first + SENT)); fi
    sent
    local start=$SECONDS
    local rc=0
    echo "$url" | "$cli" -q -i - -o "$out" -s "$split" || rc=$?
    sent
    local second=$SENT
    local total=$((first + second))
    local ok=identical
    cmp -s "$out/big.bin" "$expected" || ok=DIFFERENT
    printf '%-10s first run %d MB, second run %d MB in %d s, first range "%s", in all %s x the size, %s\n' \
        "$name" $((first / 1048576)) $((second / 1048576)) $((SECONDS - start)) "$FIRST_RANGE" \
        "$(echo "scale=2; $total / $(stat -c %s "$expected")" | bc)" "$ok"
    if [ "$rc" -ne 0 ] || [ "$ok" != identical ] || [ "$total" -gt $((size * 16 / 10)) ]; then
        echo "FAIL: $name" >&2
        failed=1
    fi
    if [ -z "$change" ] && { [ "$FIRST_RANGE" = - ] || [[ "$FIRST_RANGE" == bytes=0-* ]]; }; then
        echo "FAIL: $name did not go on where it stopped" >&2
        failed=1
    fi
}

resume unchanged "$BENCH_WORK/v1.bin"
resume replaced "$BENCH_WORK/v2.bin" replace
exit $failed

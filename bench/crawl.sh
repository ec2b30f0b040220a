#!/usr/bin/env bash
# Crawls a generated local site of about 2,000 pages at depth 3 with trovex-cli --list and,
# in the same run, with wget2 --spider; prints wall time and peak memory of each and the ratio.
# Usage: bench/crawl.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 time bc python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

BENCH_WORK=$(mktemp -d)
export TROVEX_HOME=$BENCH_WORK/home
mkdir -p "$TROVEX_HOME"

# Level 0 links 12 pages, each of those 13, each of those 12: 2,041 pages. Every page also
# links a few images and its siblings; the last level has no extension, so both tools fetch it.
python3 - "$BENCH_WORK/site" <<'PY'
import os, sys
root = sys.argv[1]
def write(path, links):
    full = os.path.join(root, path.lstrip('/'))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    body = ''.join(f'<p><a href="{l}" title="link {i}">{l}</a> <img src="/img/{i % 50}.jpg" alt="x"></p>\n'
                   for i, l in enumerate(links))
    with open(full, 'w') as f:
        f.write(f'<!DOCTYPE html><html><head><title>{path}</title></head><body>\n{body}</body></html>\n')
l1 = [f'/a/{i}.html' for i in range(12)]
write('/index.html', l1)
n2 = 0
for i, p1 in enumerate(l1):
    l2 = [f'/b/{i}-{j}.html' for j in range(13)]
    write(p1, l2 + ['/index.html'])
    for j, p2 in enumerate(l2):
        write(p2, [f'/c/{i}-{j}-{k}' for k in range(12)] + [p1])
        for k in range(12):
            write(f'/c/{i}-{j}-{k}', [p2, '/index.html'])
PY
nginx_start "$BENCH_WORK/site" "$BENCH_WORK"
url="http://127.0.0.1:$NGINX_PORT/index.html"
echo "site: $(find "$BENCH_WORK/site" -type f | wc -l) files at $url"

cd "$BENCH_WORK"
measure trovex "$build/src/cli/trovex-cli" --list -d 3 -t all --threads 10 "$url"
measure wget2 wget2 --spider -r -l3 --max-threads=10 --no-robots -q "$url"
echo "trovex / wget2 wall time: $(ratio trovex wget2)"
[ -n "${BENCH_KEEP:-}" ] && { echo "kept $BENCH_WORK"; trap - EXIT; exit 0; }
rm -rf "$BENCH_WORK/site"

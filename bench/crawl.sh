#!/usr/bin/env bash
# Crawls generated local sites of about 2,000 and about 20,000 pages at depth 3 with
# trovex-cli --list and, in the same interleaved rounds, with wget2 --spider; each tool also
# crawls the same site at depth 1, which holds what its libraries take before the crawl grows.
# Prints wall time, CPU time and peak memory of each, the wall-time ratio and the ratio of the
# peak memory each tool's depth-3 crawl takes above its depth-1 crawl. BENCH_CRAWL_SIZES picks
# the sites ("2k 20k" by default), BENCH_RUNS the rounds (default 5).
# "floor" is a program of a few lines that starts Qt Core and fetches the start page once with
# libcurl: the memory the libraries take before any crawling.
# BEFORE=PATH adds a second trovex-cli (an older build, say) to every round.
# Usage: bench/crawl.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 time bc python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
before=${BEFORE:-}

bench_workdir

# Level 0 links A pages, each of those B, each of those C: 12, 13, 12 give 2,041 pages, 27, 27,
# 27 give 20,440. Every page also links a few images and its parent; the last level has no
# extension, so both tools fetch it.
for size in ${BENCH_CRAWL_SIZES:-2k 20k}; do
    case $size in
        2k) fan="12 13 12" ;;
        20k) fan="27 27 27" ;;
        *) echo "unknown size $size (2k or 20k)" >&2; exit 2 ;;
    esac
    python3 - "$site" "$size" $fan <<'PY'
import os, sys
root, size, a, b, c = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:])
def write(path, links):
    links = [f'/{size}{l}' for l in links]
    full = os.path.join(root, size, path.lstrip('/'))
    os.makedirs(os.path.dirname(full), exist_ok=True)
    body = ''.join(f'<p><a href="{l}" title="link {i}">{l}</a> <img src="/{size}/img/{i % 50}.jpg" alt="x"></p>\n'
                   for i, l in enumerate(links))
    with open(full, 'w') as f:
        f.write(f'<!DOCTYPE html><html><head><title>{path}</title></head><body>\n{body}</body></html>\n')
l1 = [f'/a/{i}.html' for i in range(a)]
write('/index.html', l1)
for i, p1 in enumerate(l1):
    l2 = [f'/b/{i}-{j}.html' for j in range(b)]
    write(p1, l2 + ['/index.html'])
    for j, p2 in enumerate(l2):
        write(p2, [f'/c/{i}-{j}-{k}' for k in range(c)] + [p1])
        for k in range(c):
            write(f'/c/{i}-{j}-{k}', [p2, '/index.html'])
PY
done
nginx_start "$site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT

cd "$BENCH_WORK"
cat > floor.cpp <<'CPP'
#include <QCoreApplication>
#include <curl/curl.h>
static size_t Drop(char *, size_t ASize, size_t ACount, void *) { return ASize * ACount; }
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_ALL);
    CURL *easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Drop);
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return code == CURLE_OK ? 0 : 1;
}
CPP
c++ -O2 -fPIC floor.cpp -o floor $(pkg-config --cflags --libs Qt6Core libcurl)
for size in ${BENCH_CRAWL_SIZES:-2k 20k}; do
    url="http://127.0.0.1:$NGINX_PORT/$size/index.html"
    echo "== $size: $(find "$site/$size" -type f | wc -l) pages at $url"
    jobs=("trovex=$build/src/cli/trovex-cli --list -d 3 -t all --threads 10 $url"
          "trovex_d1=$build/src/cli/trovex-cli --list -d 1 -t all --threads 10 $url"
          "wget2=wget2 --spider -r -l3 --max-threads=10 --no-robots -q $url"
          "wget2_d1=wget2 --spider -r -l1 --max-threads=10 --no-robots -q $url"
          "floor=./floor $url")
    ratios=(--ratio trovex/wget2 --above trovex-trovex_d1/wget2-wget2_d1)
    if [ -n "$before" ]; then
        jobs+=("before=$before --list -d 3 -t all --threads 10 $url"
               "before_d1=$before --list -d 1 -t all --threads 10 $url")
        ratios+=(--ratio before/wget2 --above before-before_d1/wget2-wget2_d1)
    fi
    python3 "$here/rounds.py" --rounds "${BENCH_RUNS:-5}" "${ratios[@]}" "${jobs[@]}"
done

#!/usr/bin/env bash
# One page linking 100,000 images from a local nginx: trovex-cli --list against curl fetching the
# same page (the floor of any tool that reads it), in interleaved rounds. Prints wall time, CPU
# time and peak memory, median [min-max], and trovex-cli's wall time over curl's.
# BENCH_LINKS sets the number of links, BENCH_RUNS the rounds (default 5).
# BEFORE=PATH adds a second trovex-cli (an older build, say) to every round.
# Usage: bench/linkpage.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light curl python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
before=${BEFORE:-}
links=${BENCH_LINKS:-100000}

bench_workdir
python3 - "$site" "$links" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
with open(f'{root}/links.html', 'w') as f:
    f.write('<!DOCTYPE html><html><head><title>Links</title></head><body>\n')
    f.writelines(f'<p><a href="/img/{i}.jpg" title="picture {i}">{i}</a></p>\n' for i in range(n))
    f.write('</body></html>\n')
PY
nginx_start "$site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
url="http://127.0.0.1:$NGINX_PORT/links.html"
echo "== $links links, $(stat -c %s "$site/links.html") bytes at $url"

jobs=("trovex=$build/src/cli/trovex-cli --list $url" "curl=curl -s -o /dev/null $url")
ratios=(--ratio trovex/curl)
if [ -n "$before" ]; then
    jobs+=("before=$before --list $url")
    ratios+=(--ratio before/curl --ratio trovex/before)
fi
python3 "$here/rounds.py" --rounds "${BENCH_RUNS:-5}" "${ratios[@]}" "${jobs[@]}"

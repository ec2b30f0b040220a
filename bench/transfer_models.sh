#!/usr/bin/env bash
# The two ways to drive the transfers of many small files, without the engine
# (bench/transfer_models.cpp): one network thread through libcurl's multi interface, and workers
# that stay alive with an easy handle each; beside them trovex-cli and wget2 on the same -i list of
# 10,000 files of about 1 KB from a local nginx, ten connections each, in interleaved rounds.
# Prints each job's wall and CPU seconds per round and the medians with min and max.
# Usage: bench/transfer_models.sh [BUILD_DIR]   (default build/release, configured with
# TROVEX_BENCH=ON; BENCH_RUNS rounds, default 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 python3
rounds=${BENCH_RUNS:-5}
files=10000

bench_workdir
mkdir -p "$site/img"
python3 - "$site" "$files" <<'PY'
import sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(f'{root}/img/{i}.jpg', 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0' + i.to_bytes(4, 'little') * 255)
PY
nginx_start "$site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
seq 0 $((files - 1)) | sed "s|.*|http://127.0.0.1:$NGINX_PORT/img/&.jpg|" > "$BENCH_WORK/list.txt"

python3 - "$BENCH_WORK" "$rounds" \
    "wget2|wget2 --max-threads=10 -nd -q -P {out} -i $BENCH_WORK/list.txt" \
    "trovex-cli|$build/src/cli/trovex-cli -i $BENCH_WORK/list.txt -o {out} -j 10 -q" \
    "multi|$build/bench/transfer_models multi $BENCH_WORK/list.txt {out} 10" \
    "workers|$build/bench/transfer_models workers $BENCH_WORK/list.txt {out} 10" <<'PY'
import os, shutil, statistics, subprocess, sys, time
work, rounds, specs = sys.argv[1], int(sys.argv[2]), [s.split('|', 1) for s in sys.argv[3:]]
results = {name: [] for name, _ in specs}
for r in range(rounds):
    for name, command in specs:
        out = os.path.join(work, 'out')
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        os.sync()
        start = time.monotonic()
        p = subprocess.Popen(command.replace('{out}', out).split(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        results[name].append((wall, usage.ru_utime + usage.ru_stime))
        count = len(os.listdir(out))
        print(f'round {r + 1}: {name:12s} wall {wall:6.2f} s   CPU {results[name][-1][1]:6.2f} s   files {count}', flush=True)

def spread(values):
    return f'{statistics.median(values):.2f} [{min(values):.2f}-{max(values):.2f}]'

print(f'\n== median [min-max] of {rounds} interleaved rounds')
for name, _ in specs:
    print(f'{name:12s} wall {spread([x[0] for x in results[name]])} s   CPU {spread([x[1] for x in results[name]])} s')
PY

#!/usr/bin/env bash
# Many small files from a local nginx, in interleaved rounds (every tool once per round, so a
# load that comes and goes on the machine reaches them alike):
#  (a) a -i list of 10,000 files of about 1 KB: trovex-cli against wget2, ten at once each;
#  (b) a page linking 10,000 such images: the window (`trovex --download URL`, offscreen)
#      against trovex-cli on the same page, with the share of the process's CPU time its main
#      thread took (from /proc/PID/task/PID/stat, read when the last file is saved).
# The window never ends by itself: its run counts as done when every file is in its folder, and
# it is then told to stop. Prints each job's median wall and CPU time with min and max, and the
# ratios against wget2 (a) and trovex-cli (b), median [min-max] over the rounds.
# BEFORE=DIR adds the trovex-cli and trovex of another build (DIR holds both), for before/after.
# Usage: bench/smallfiles.sh [BUILD_DIR]   (default build/release; BENCH_RUNS rounds, default 5;
# BENCH_FILES files, default 10000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 python3
cli=$build/src/cli/trovex-cli
window=$build/src/app/trovex
before=${BEFORE:-}
rounds=${BENCH_RUNS:-5}
files=${BENCH_FILES:-10000}

bench_workdir
python3 - "$site" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(f'{root}/img')
for i in range(n):
    with open(f'{root}/img/{i}.jpg', 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0' + i.to_bytes(4, 'little') * 255)
with open(f'{root}/page.html', 'w') as f:
    f.write('<!DOCTYPE html><html><head><title>Images</title></head><body>\n')
    f.writelines(f'<p><a href="/img/{i}.jpg">{i}</a></p>\n' for i in range(n))
    f.write('</body></html>\n')
PY
nginx_start "$site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
base="http://127.0.0.1:$NGINX_PORT"
seq 0 $((files - 1)) | sed "s|.*|$base/img/&.jpg|" > "$BENCH_WORK/list.txt"

jobs=("wget2_i|list|wget2 --max-threads=10 -nd -q -P {out} -i $BENCH_WORK/list.txt"
      "cli_i|list|$cli -i $BENCH_WORK/list.txt -o {out} -j 10 -q"
      "cli_page|exit|$cli $base/page.html -o {out} -q"
      "window_page|window|$window --download $base/page.html")
if [ -n "$before" ]; then
    jobs+=("before_cli_i|list|$before/trovex-cli -i $BENCH_WORK/list.txt -o {out} -j 10 -q"
           "before_cli_page|exit|$before/trovex-cli $base/page.html -o {out} -q"
           "before_window_page|window|$before/trovex --download $base/page.html")
fi

QT_QPA_PLATFORM=offscreen python3 - "$BENCH_WORK" "$files" "$rounds" "${jobs[@]}" <<'PY'
import os, shutil, signal, statistics, subprocess, sys, time
work, files, rounds, specs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
jobs = [s.split('|', 2) for s in specs]
tick = os.sysconf('SC_CLK_TCK')

def cpu_of(stat_path):
    # utime and stime follow the command name, which is in parentheses.
    fields = open(stat_path).read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def saved(folder):
    return sum(1 for _, _, names in os.walk(folder) for n in names if not n.endswith('.part'))

def run(kind, command):
    home = os.path.join(work, 'home')
    out = os.path.join(work, 'out')
    for d in (home, out):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
    os.sync()
    env = dict(os.environ, TROVEX_HOME=home)
    folder = os.path.join(home, 'Downloads') if kind == 'window' else out
    start = time.monotonic()
    p = subprocess.Popen(command.replace('{out}', out).split(), env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if kind != 'window':
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        return wall, usage.ru_utime + usage.ru_stime, None, saved(folder)
    main = total = 0.0
    while saved(folder) < files and p.poll() is None and time.monotonic() - start < 300:
        main = cpu_of(f'/proc/{p.pid}/task/{p.pid}/stat')
        total = cpu_of(f'/proc/{p.pid}/stat')
        time.sleep(0.05)
    wall = time.monotonic() - start
    if p.poll() is None:
        main = cpu_of(f'/proc/{p.pid}/task/{p.pid}/stat')
        total = cpu_of(f'/proc/{p.pid}/stat')
    count = saved(folder)
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(60)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return wall, total, main / total if total else 0.0, count

results = {name: [] for name, _, _ in jobs}
for r in range(rounds):
    for name, kind, command in jobs:
        results[name].append(run(kind, command))
        wall, cpu, share, count = results[name][-1]
        extra = f'   main thread {share:5.1%}' if share is not None else ''
        print(f'round {r + 1}: {name:20s} wall {wall:7.2f} s   CPU {cpu:7.2f} s   files {count}{extra}', flush=True)

def spread(values, fmt='{:.2f}'):
    return f'{fmt.format(statistics.median(values))} [{fmt.format(min(values))}-{fmt.format(max(values))}]'

print(f'\n== results: median [min-max] of {rounds} interleaved rounds')
for name, kind, _ in jobs:
    rows = results[name]
    line = f'{name:20s} wall {spread([x[0] for x in rows])} s   CPU {spread([x[1] for x in rows])} s   files {min(x[3] for x in rows)}'
    if kind == 'window':
        line += f'   main thread {spread([x[2] * 100 for x in rows], "{:.0f}")} % of CPU'
    print(line)

def ratios(a, b, field):
    return spread([x[field] / y[field] for x, y in zip(results[a], results[b])])

print('\n== ratios per round, median [min-max]')
for prefix in ('', 'before_'):
    if prefix + 'cli_i' not in results:
        continue
    label = prefix or 'after_'
    print(f'{label}cli -i {files} / wget2: wall {ratios(prefix + "cli_i", "wget2_i", 0)}   CPU {ratios(prefix + "cli_i", "wget2_i", 1)}')
    print(f'{label}window page / {label}cli page: wall {ratios(prefix + "window_page", prefix + "cli_page", 0)}'
          f'   CPU {ratios(prefix + "window_page", prefix + "cli_page", 1)}')
PY

#!/usr/bin/env bash
# Start-up of trovex-cli against wget2's, in one run: --version, and a whole run that fetches one
# small file from a local nginx (curl's too), next to what the libraries alone cost: empty
# programs linked to libcurl and to libcurl with Qt Core and ICU (trovex-cli loads libcurl only
# when it fetches) and a Qt program that only makes its QCoreApplication. Prints each one's mean
# wall time over BENCH_RUNS starts (default 40; each time includes starting a process from Python,
# the same for every row) and its peak resident memory, and the ratios to wget2.
# Usage: bench/startup.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 curl time bc python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
bench_workdir

cd "$BENCH_WORK"
echo 'int main() { return 0; }' > empty.cpp
printf '%s\n' '#include <QCoreApplication>' \
    'int main(int argc, char **argv) { QCoreApplication app(argc, argv); return 0; }' > qt.cpp
qt=$(pkg-config --cflags --libs Qt6Core)
# --no-as-needed keeps the libraries an empty main does not call, as a real program loads them.
c++ -O2 -fPIE -pie empty.cpp -o empty
c++ -O2 -fPIE -pie empty.cpp -o libcurl -Wl,--no-as-needed -lcurl
c++ -O2 -fPIE -pie empty.cpp -o libcurl-qt-icu -Wl,--no-as-needed -lcurl -licuuc $qt
c++ -O2 -fPIC qt.cpp -o qt-app $qt

# start KEY LABEL COMMAND...: mean wall milliseconds over BENCH_RUNS starts (stored in MS_KEY)
# and the peak memory.
start() {
    local key=$1 label=$2; shift 2
    local ms kb
    ms=$(python3 - "${BENCH_RUNS:-40}" "$@" <<'PY'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)  # warm the page cache
t = time.perf_counter()
for _ in range(runs):
    subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
print(f'{(time.perf_counter() - t) / runs * 1000:.2f}')
PY
)
    kb=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
    printf '%-34s %6.2f ms   peak RSS %5.1f MiB\n' "$label" "$ms" "$(echo "$kb / 1024" | bc -l)"
    eval "MS_$key=$ms"
}

mkdir -p site out
head -c 1024 /dev/urandom > site/file.bin
nginx_start "$BENCH_WORK/site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
url="http://127.0.0.1:$NGINX_PORT/file.bin"
echo "$url" > list.txt

start wget2 "wget2 --version" wget2 --version
start trovex "trovex-cli --version" "$build/src/cli/trovex-cli" --version
start wget2_fetch "wget2, one file" wget2 -q --no-robots -O out/w.bin "$url"
start trovex_fetch "trovex-cli, one file" "$build/src/cli/trovex-cli" -q -i list.txt -o out --overwrite
start curl_fetch "curl, one file" curl -s -o out/c.bin "$url"
start empty "empty program" ./empty
start curl "empty, linked to libcurl" ./libcurl
start libs "empty, libcurl + Qt Core + ICU" ./libcurl-qt-icu
start qt "QCoreApplication alone" ./qt-app
echo "trovex-cli / wget2, --version: $(echo "scale=2; $MS_trovex / $MS_wget2" | bc -l)"
echo "trovex-cli / wget2, one file: $(echo "scale=2; $MS_trovex_fetch / $MS_wget2_fetch" | bc -l)"
echo "libraries alone (libcurl + Qt Core + ICU) / wget2: $(echo "scale=2; $MS_libs / $MS_wget2" | bc -l)"

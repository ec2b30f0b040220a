#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer in build/tsan and runs them; any race report fails its
# test. With g++: the ThreadSanitizer runtime of clang 14 (and 16) breaks in the child of every
# process Qt starts (Qt forks with clone, which that runtime's interceptor mishandles), and the
# tests start servers and the CLI that way. The window's tests are left out (TROVEX_GUI=OFF):
# the widgets come from an uninstrumented Qt, the window adds no thread beyond the worker layer
# the core and CLI tests cover, and on 2 cores its build would double the time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/tsan

if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
        -DTROVEX_TSAN=ON -DTROVEX_GUI=OFF -DTROVEX_BENCH=OFF "${launcher[@]}" >/dev/null
fi
CCACHE_BASEDIR=$root ninja -C "$build" -j2
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp second_deadlock_stack=1 history_size=4" \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 "$@"

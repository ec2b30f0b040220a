#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer (clang) in build/tsan and runs them; any race report
# fails its test. The window's tests are left out: the widgets come from an uninstrumented Qt,
# and the window adds no thread of its own beyond the worker layer the core tests cover.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/tsan

if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DTROVEX_TSAN=ON -DTROVEX_GUI=OFF -DTROVEX_BENCH=OFF "${launcher[@]}" >/dev/null
fi
CCACHE_BASEDIR=$root ninja -C "$build" -j2
TSAN_OPTIONS="suppressions=$root/tests/tsan.supp second_deadlock_stack=1 history_size=4" \
    ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 "$@"

#!/usr/bin/env bash
# Runs a fuzz campaign: fuzz.sh TARGET MINUTES (TARGET as in fuzz/corpus, e.g. html_links).
# Builds the clang fuzz build in build/fuzz when needed. The committed seeds are only read; new
# inputs go to a scratch corpus in build/fuzz/corpus/TARGET, crash inputs to
# build/fuzz/crashes/TARGET (add one to fuzz/crashes/TARGET together with its fix).
set -euo pipefail
usage="usage: fuzz.sh TARGET MINUTES"
target=${1:?$usage}
minutes=${2:?$usage}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz

if [ ! -d "$root/fuzz/corpus/$target" ]; then
    echo "No fuzz target $target; there are: $(ls "$root/fuzz/corpus" | tr '\n' ' ')" >&2
    exit 2
fi
if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DTROVEX_FUZZ=ON -DTROVEX_TESTS=OFF -DTROVEX_GUI=OFF -DTROVEX_BENCH=OFF "${launcher[@]}" >/dev/null
fi
CCACHE_BASEDIR=$root ninja -C "$build" -j2 "fuzz_$target"

scratch=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$scratch" "$crashes"
log=$build/fuzz-$target.log
status=0
"$build/fuzz/fuzz_$target" "$scratch" "$root/fuzz/corpus/$target" "$root/fuzz/crashes/$target" \
    -max_total_time=$((minutes * 60)) -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$crashes/" 2>&1 | tee "$log" | grep -E '^#[0-9]+[[:space:]]+(pulse|DONE)|ERROR|fuzz check|SUMMARY' || true
grep -q 'ERROR\|fuzz check failed' "$log" && status=1
echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') executions in $minutes min; log $log"
exit $status

#!/usr/bin/env bash
# A stress campaign: stress.sh [ROUNDS] runs ROUNDS seeded rounds (default 100) of random
# commands against a faulty local server, in batches of fresh seeds, and stops at the first
# failure, which names the seed that replays it. BUILD_DIR picks the build tree (build/release;
# another, such as a sanitizer build, is used as configured).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
dir=${BUILD_DIR:-build/release}
# A batch stays well inside the test programs' hang limit, also in a sanitizer build.
batch=10

configure=()
[[ -f $dir/CMakeCache.txt ]] || configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
BUILD_TARGET=test_integration scripts/build.sh "$dir" "${configure[@]}"
binary=$dir/tests/test_integration
start=$(date +%s)
done_rounds=0
while ((done_rounds < rounds)); do
    n=$((rounds - done_rounds < batch ? rounds - done_rounds : batch))
    seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
    echo "== rounds $((done_rounds + 1))-$((done_rounds + n)) of $rounds: TROVEX_STRESS_SEED=$seed TROVEX_STRESS_ROUNDS=$n"
    if ! QT_QPA_PLATFORM=offscreen TROVEX_STRESS_SEED=$seed TROVEX_STRESS_ROUNDS=$n \
        "$binary" --gtest_filter='DownloadStressTest.*' --gtest_brief=1; then
        echo "stress: failed after $done_rounds rounds; the failing round's seed is printed above" >&2
        exit 1
    fi
    done_rounds=$((done_rounds + n))
done
echo "stress: $rounds rounds passed in $(($(date +%s) - start)) s"

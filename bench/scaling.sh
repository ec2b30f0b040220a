#!/usr/bin/env bash
# How the cost of a run grows with its size, against a local nginx, in one run:
#  (a) a -i list of 1,000, 10,000 and 100,000 small files (about 1 KB each): trovex-cli against
#      wget2 and aria2c, ten at once each;
#  (b) --list of one page linking 10,000 and 100,000 images: trovex-cli alone (no peer prints
#      a page's wanted links without fetching them), with the growth from 10k to 100k.
# Each run once (BENCH_RUNS to change it), stopped after BENCH_TIMEOUT seconds (default 120).
# BEFORE=PATH adds a second trovex-cli (an older build, say) to every row, for a before/after table.
# Usage: bench/scaling.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget2 aria2 time bc python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cli=$build/src/cli/trovex-cli
before=${BEFORE:-}
export BENCH_RUNS=${BENCH_RUNS:-1} BENCH_TIMEOUT=${BENCH_TIMEOUT:-120}

bench_workdir
sizes=(1000 10000 100000)
pages=(10000 100000)

# The files are shared by the three lists: the list of N takes the first N.
python3 - "$site" "${sizes[-1]}" "${pages[@]}" <<'PY'
import os, sys
root, files, pages = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
os.makedirs(f'{root}/f')
for i in range(files):
    with open(f'{root}/f/{i}.bin', 'wb') as f:
        f.write(i.to_bytes(4, 'little') * 256)
for n in pages:
    with open(f'{root}/links{n}.html', 'w') as f:
        f.write('<!DOCTYPE html><html><head><title>Links</title></head><body>\n')
        f.writelines(f'<p><a href="/img/{i}.jpg" title="picture {i}">{i}</a></p>\n' for i in range(n))
        f.write('</body></html>\n')
PY
nginx_start "$site" "$BENCH_WORK"
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
base="http://127.0.0.1:$NGINX_PORT"
for n in "${sizes[@]}"; do
    seq 0 $((n - 1)) | sed "s|.*|$base/f/&.bin|" > "$BENCH_WORK/list$n.txt"
done

out=$BENCH_WORK/out
cd "$BENCH_WORK"
BENCH_BEFORE='rm -rf "$out"; mkdir "$out"; sync'
saved() { find "$out" -type f | wc -l; }

tools=(trovex wget2 aria2c)
[ -n "$before" ] && tools=(before "${tools[@]}")
declare -A SAVED
echo "== (a) -i list of small files"
for n in "${sizes[@]}"; do
    list=$BENCH_WORK/list$n.txt
    for t in "${tools[@]}"; do
        case $t in
        before) measure "before_$n" "$before" -i "$list" -o "$out" -j 10 -q ;;
        trovex) measure "trovex_$n" "$cli" -i "$list" -o "$out" -j 10 -q ;;
        wget2) measure "wget2_$n" wget2 --max-threads=10 -nd -q -P "$out" -i "$list" ;;
        aria2c) measure "aria2c_$n" aria2c -j10 -q --auto-file-renaming=false -d "$out" -i "$list" ;;
        esac
        SAVED[${t}_$n]=$(saved)
    done
done

ptools=(trovex)
[ -n "$before" ] && ptools=(before trovex)
BENCH_BEFORE=
echo "== (b) --list of one page with many links"
for n in "${pages[@]}"; do
    for t in "${ptools[@]}"; do
        bin=$cli
        [ "$t" = before ] && bin=$before
        measure "${t}_page$n" "$bin" --list "$base/links$n.html"
    done
done

row() { # NAME LABEL EXTRA
    local w="WALL_$1" c="CPU_$1" r="RSS_$1" e="RC_$1"
    printf '%-24s %8.2f %8.2f %10.1f %5s   %s\n' "$2" "${!w}" "${!c}" "$(echo "${!r} / 1024" | bc -l)" "${!e}" "$3"
}
echo
echo "== results (median of $BENCH_RUNS run(s); rc 124 or 137 means stopped after $BENCH_TIMEOUT s)"
printf '%-24s %8s %8s %10s %5s   %s\n' "job" "wall s" "CPU s" "RSS MiB" "rc" "files saved / ratio to wget2"
for n in "${sizes[@]}"; do
    for t in "${tools[@]}"; do
        row "${t}_$n" "-i $n: $t" "${SAVED[${t}_$n]} / $(ratio "${t}_$n" "wget2_$n")"
    done
done
for n in "${pages[@]}"; do
    for t in "${ptools[@]}"; do
        row "${t}_page$n" "--list $n links: $t" ""
    done
done
for t in "${ptools[@]}"; do
    printf '%s: --list grows %.1fx from %d to %d links\n' "$t" "$(ratio "${t}_page${pages[1]}" "${t}_page${pages[0]}")" \
        "${pages[0]}" "${pages[1]}"
done
[ -n "${BENCH_KEEP:-}" ] && { echo "kept $BENCH_WORK"; trap 'nginx_stop "$BENCH_WORK"' EXIT; }
exit 0

#!/usr/bin/env bash
# Downloads from a local nginx, in the same run, with trovex-cli and its peers:
#  (a) a gallery page linking 300 images of 20 KB to 2 MB (ten of them by links without an
#      extension, served as image/jpeg): trovex-cli against wget (one file at a time),
#      wget2 (10 threads) and aria2c (10 at once, given the image list, as it cannot crawl);
#  (b) one 1 GiB file: trovex-cli -s 10 against aria2c -x10 -s10, curl and wget.
# (b) runs in interleaved rounds (BENCH_RUNS, default 5), with trovex-cli on one connection too.
# Prints median wall time, peak memory, files saved (a), the wall-time ratios against wget2 (a)
# and curl (b), and checks that trovex-cli's files equal the served ones. BENCH_PARTS picks the
# parts ("a b" by default).
# BEFORE=PATH adds a second trovex-cli (an older build, say) to both, for a before/after table.
# Usage: bench/download.sh [BUILD_DIR]   (default build/release; builds it when missing)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-$here/../build/release}")
. "$here/lib.sh"

bench_install nginx-light wget wget2 aria2 curl time bc python3
[ -x "$build/src/cli/trovex-cli" ] || "$here/../scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cli=$build/src/cli/trovex-cli
before=${BEFORE:-}
parts=${BENCH_PARTS:-a b}

bench_workdir

# Image sizes come from a fixed seed, so every run serves the same site. The big file is 256
# blocks of 4 MiB random bytes, each block starting with its own number: cheap to write, and a
# block saved at the wrong offset still shows in cmp.
python3 - "$site" <<'PY'
import os, random, struct, sys
root = sys.argv[1]
rng = random.Random(20240611)
os.makedirs(f'{root}/img'); os.makedirs(f'{root}/noext')
links = []
for i in range(300):
    if i % 30 == 29:
        path = f'/noext/photo{i}'
    else:
        path = f'/img/photo{i}.jpg'
    size = rng.randint(20 * 1000, 2 * 1000 * 1000)
    with open(root + path, 'wb') as f:
        f.write(b'\xff\xd8\xff\xe0' + rng.randbytes(size - 4))
    links.append(path)
body = []
for i, path in enumerate(links):
    if path.startswith('/noext/') or i % 2 == 0:
        body.append(f'<p><a href="{path}" title="photo {i}">photo {i}</a></p>')
    else:
        body.append(f'<p><img src="{path}" alt="photo {i}"></p>')
with open(f'{root}/gallery.html', 'w') as f:
    f.write('<!DOCTYPE html><html><head><title>Gallery</title></head><body>\n'
            + '\n'.join(body) + '\n</body></html>\n')
with open(f'{root}/images.txt', 'w') as f:
    f.write('\n'.join(links) + '\n')
block = bytearray(rng.randbytes(4 << 20))
with open(f'{root}/big.bin', 'wb') as f:
    for i in range(256):
        block[:8] = struct.pack('<Q', i)
        f.write(block)
PY
nginx_start "$site" "$BENCH_WORK" 'location /noext/ { default_type image/jpeg; }'
trap 'nginx_stop "$BENCH_WORK"; rm -rf "$BENCH_WORK"' EXIT
base="http://127.0.0.1:$NGINX_PORT"
sed "s|^|$base|" "$site/images.txt" > "$BENCH_WORK/images.list"
echo "$base/big.bin" > "$BENCH_WORK/big.list"
big_bytes=$(stat -c %s "$site/big.bin")
echo "gallery: $(wc -l < "$site/images.txt") images, $(du -sm "$site/img" "$site/noext" | awk '{s+=$1} END {print s}') MB at $base/gallery.html"
echo "big file: $big_bytes bytes at $base/big.bin"

out=$BENCH_WORK/out
cd "$BENCH_WORK"
# Every run starts with an empty folder and with the previous run's writes on disk.
BENCH_BEFORE='rm -rf "$out"; mkdir "$out"; sync'

# images_saved NAME: how many files of the last run's folder equal a served image, and how many
# files it holds in all; stored in FILES_<NAME> ("matched/all").
images_saved() {
    local counts
    counts=$(python3 - "$site" "$out" <<'PY'
import hashlib, os, sys
site, out = sys.argv[1:]
def digest(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()
served = {digest(os.path.join(site, p.lstrip('/'))) for p in open(os.path.join(site, 'images.txt')).read().split()}
saved = [os.path.join(d, n) for d, _, names in os.walk(out) for n in names]
print(f'{len(served & {digest(p) for p in saved})}/{len(saved)}')
PY
)
    eval "FILES_$1=\$counts"
}

if [[ " $parts " == *" a "* ]]; then
    echo "== (a) gallery, 300 images"
    measure trovex_a "$cli" "$base/gallery.html" -o "$out" -q
    images_saved trovex_a
    trovex_images=$FILES_trovex_a
    if [ -n "$before" ]; then measure before_a "$before" "$base/gallery.html" -o "$out" -q; fi
    measure wget_a wget -r -l1 -nd -A jpg,jpeg -q -P "$out" "$base/gallery.html"
    images_saved wget_a
    measure wget2_a wget2 --max-threads=10 -r -l1 -nd -A jpg,jpeg -q -P "$out" "$base/gallery.html"
    images_saved wget2_a
    measure aria2c_a aria2c -j10 -q -d "$out" -i "$BENCH_WORK/images.list"
    images_saved aria2c_a
fi

row() { # NAME LABEL EXTRA
    local w="WALL_$1" r="RSS_$1" c="RC_$1"
    printf '%-22s %8.2f %10.1f %5s   %s\n' "$2" "${!w}" "$(echo "${!r} / 1024" | bc -l)" "${!c}" "$3"
}
if [[ " $parts " == *" a "* ]]; then
    echo
    echo "== (a) results (median of ${BENCH_RUNS:-3} runs; peak RSS is the largest; rc the largest exit code)"
    printf '%-22s %8s %10s %5s   %s\n' "(a) gallery" "wall s" "RSS MiB" "rc" "images saved/files"
    for t in trovex wget wget2 aria2c; do
        f="FILES_${t}_a"
        row "${t}_a" "$t" "${!f}"
    done
    printf '(a) trovex / wget2 wall time: %.2f   (trovex / wget: %.2f, trovex / aria2c: %.2f)\n' \
        "$(ratio trovex_a wget2_a)" "$(ratio trovex_a wget_a)" "$(ratio trovex_a aria2c_a)"
    if [ -n "$before" ]; then printf 'before / wget2 gallery wall time: %.2f\n' "$(ratio before_a wget2_a)"; fi
    echo "trovex: images equal to the served ones/files saved: $trovex_images (of 300)"
fi

# The big file in interleaved rounds; throughput is the inverse of the wall-time ratio.
if [[ " $parts " == *" b "* ]]; then
    echo
    echo "== (b) one file of $big_bytes bytes"
    eval "$BENCH_BEFORE"
    "$cli" -i "$BENCH_WORK/big.list" -o "$out" -s 10 -q
    cmp -s "$site/big.bin" "$out/big.bin" && echo "trovex: 1 GiB file same as served" || echo "trovex: 1 GiB file DIFFERENT"
    jobs=("trovex=$cli -i $BENCH_WORK/big.list -o $out -s 10 -q"
          "trovex_s1=$cli -i $BENCH_WORK/big.list -o $out -s 1 -q"
          "curl=curl -s -o $out/big.bin $base/big.bin"
          "aria2c=aria2c -x10 -s10 -q -d $out $base/big.bin"
          "wget=wget -q -O $out/big.bin $base/big.bin")
    ratios=(--ratio trovex/curl --ratio trovex_s1/curl)
    if [ -n "$before" ]; then
        jobs+=("before=$before -i $BENCH_WORK/big.list -o $out -s 10 -q")
        ratios+=(--ratio before/curl)
    fi
    python3 "$here/rounds.py" --rounds "${BENCH_RUNS:-5}" --before "rm -rf '$out'; mkdir '$out'; sync" "${ratios[@]}" "${jobs[@]}"
fi
[ -n "${BENCH_KEEP:-}" ] && { echo "kept $BENCH_WORK"; trap 'nginx_stop "$BENCH_WORK"' EXIT; }
exit 0

#!/usr/bin/env bash
# Builds the Debian package in a release build tree of its own (build/package), checks that it
# holds every file the programs need, and prints its path:
#     scripts/package.sh   then   sudo apt install ./build/package/trovex_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$here/build/package
"$here/scripts/install-deps.sh" >&2
"$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DTROVEX_TESTS=OFF -DTROVEX_BENCH=OFF >&2
rm -f "$dir"/trovex_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=$(ls "$dir"/trovex_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/trovex usr/bin/trovex-cli usr/share/applications/trovex.desktop \
            usr/share/icons/hicolor/scalable/apps/trovex.svg usr/share/trovex/Languages/Default.en \
            usr/share/trovex/Skins/Black.skinres usr/share/trovex/Plugins/sample.so; do
    grep -q " \./$path\$" <<<"$contents" || { echo "missing from the package: $path" >&2; exit 1; }
done
echo "$deb"

#!/usr/bin/env bash
# Builds the Debian package in a release build tree of its own (build/package), with Debian's
# hardening flags, checks that it holds every file the programs need, and prints its path:
#     scripts/package.sh   then   sudo apt install ./build/package/trovex_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$here/build/package
"$here/scripts/install-deps.sh" >&2
# CMake reads no CPPFLAGS: FORTIFY's define goes in with the compiler flags. bindnow is not in
# Debian's defaults, hence hardening=+all.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
ldflags=$(flags LDFLAGS)
(cd "$here" && "$here/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DTROVEX_TESTS=OFF -DTROVEX_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags") >&2
rm -f "$dir"/trovex_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=$(ls "$dir"/trovex_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/trovex usr/bin/trovex-cli usr/share/applications/example.trovex.Trovex.desktop \
            usr/share/metainfo/example.trovex.Trovex.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/trovex.svg usr/share/trovex/Languages/Default.en \
            usr/share/trovex/Skins/Black.skinres usr/share/man/man1/trovex.1.gz usr/share/man/man1/trovex-cli.1.gz \
            usr/share/bash-completion/completions/trovex-cli usr/share/zsh/vendor-completions/_trovex-cli \
            usr/share/doc/trovex/copyright usr/share/doc/trovex/changelog.gz \
            usr/share/doc/trovex/examples/sample_plugin.cpp usr/share/trovex/browser/manifest.json \
            etc/chromium/native-messaging-hosts/example.trovex.browser.json \
            usr/lib/mozilla/native-messaging-hosts/example.trovex.browser.json; do
    grep -q " \./$path\$" <<<"$contents" || { echo "missing from the package: $path" >&2; exit 1; }
done
echo "$deb"

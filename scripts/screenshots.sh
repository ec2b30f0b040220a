#!/usr/bin/env bash
# Takes PNG screenshots of the window for review: idle, during a run, with the list full, with
# a failed row, at the end of a run where files failed, both pages of the Options dialog, in
# each shipped skin the full list, the gallery, a dialog's widgets and a menu (skin-NAME*.png),
# the gallery with its preview and its filter (gallery*.png), and URL capture's overlay framing
# a link in Chromium with its prompt window (capture-*.png). They
# come from the window tests, run against local servers on the offscreen platform, the capture
# on a virtual X display:
#   scripts/screenshots.sh [FOLDER]   (default: build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")
"$here/scripts/install-deps.sh" >&2
BUILD_TARGET=test_app "$here/scripts/build.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen TROVEX_SCREENSHOTS="$out" "$here/build/release/tests/test_app" \
    --gtest_filter='WindowTest.DownloadCommand*:WindowTest.Selection*:WindowTest.TheEndOfARun*:OptionsTest.ApplyRelabels*:WindowTest.EveryShippedSkin*:GalleryTest.*' >/dev/null
TROVEX_SCREENSHOTS="$out" "$here/tests/app/with-a11y.sh" "$here/build/release/tests/test_app" \
    --gtest_filter='UrlCaptureBrowserTest.AClickOnALink*' >/dev/null 2>&1
ls "$out"/*.png

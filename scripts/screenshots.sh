#!/usr/bin/env bash
# Takes PNG screenshots of the window for review: idle, during a run, with the list full, with
# a failed row, at the end of a run where files failed, both pages of the Options dialog, in
# each shipped skin the full list, the gallery, a dialog's widgets and a menu (skin-NAME*.png)
# and the window at 500x400 (narrow-NAME.png), the filter's boxes at 800 and 500 pixels wide
# (filter-NAME-WIDTH.png), the gallery with its preview and its filter (gallery*.png), choosing
# before saving: the fetched files selected in the gallery and the right-click menu with Save
# selected (choose-*.png), the Black skin's shortcut editors, the window and Options in German under a
# dark desktop theme with Adwaita's icons (dark-de*.png), and URL capture's overlay framing a
# link in Chromium with its prompt window (capture-*.png). All but the capture are taken once
# more at QT_SCALE_FACTOR=2 on a 1600x1000 screen, into the folder scale2. They come from the
# window tests, run against local servers on the offscreen platform, the capture on a virtual
# X display:
#   scripts/screenshots.sh [FOLDER]   (default: build/screenshots)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/build/screenshots}")
"$here/scripts/install-deps.sh" >&2
BUILD_TARGET=test_app "$here/scripts/build.sh" "$here/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
mkdir -p "$out"
shots='WindowTest.DownloadCommand*:WindowTest.Selection*:WindowTest.TheEndOfARun*:OptionsTest.ApplyRelabels*'
shots+=':WindowTest.EveryShippedSkin*:GalleryTest.*:WindowTest.ANarrowWindow*:WindowTest.TheBlackSkin*'
shots+=':WindowTest.ADarkDesktop*:WindowTest.TheFilterBarFits*:ChooseTest.SaveSelected*'
QT_QPA_PLATFORM=offscreen TROVEX_SCREENSHOTS="$out" "$here/build/release/tests/test_app" --gtest_filter="$shots" >/dev/null
# Double scale on a screen of 1600x1000 pixels, as a laptop's.
screen=$(mktemp --suffix=.json)
trap 'rm -f "$screen"' EXIT
echo '{"screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1}]}' >"$screen"
QT_QPA_PLATFORM="offscreen:configfile=$screen" QT_SCALE_FACTOR=2 TROVEX_SCREENSHOTS="$out/scale2" \
    "$here/build/release/tests/test_app" --gtest_filter="$shots" >/dev/null
TROVEX_SCREENSHOTS="$out" "$here/tests/app/with-a11y.sh" "$here/build/release/tests/test_app" \
    --gtest_filter='UrlCaptureBrowserTest.AClickOnALink*' >/dev/null 2>&1
ls "$out"/*.png "$out"/scale2/*.png

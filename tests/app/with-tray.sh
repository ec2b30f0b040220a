#!/bin/sh
# Runs a command on a virtual X display that has a notification area (trayer), as a desktop
# panel would give it.
set -eu
exec xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    trayer --edge bottom --align right --widthtype pixel --width 120 --height 28 >/dev/null 2>&1 &
    tray=$!
    status=0
    QT_QPA_PLATFORM=xcb TROVEX_EXPECT_TRAY=1 "$@" || status=$?
    kill $tray 2>/dev/null || true
    exit $status
' sh "$@"

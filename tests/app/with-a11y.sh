#!/bin/sh
# Runs a command on a virtual X display inside a D-Bus session of its own with the
# accessibility bus started, as a desktop session gives them, so that programs started from
# it (a browser) can be asked what lies under the pointer.
set -eu
exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- sh -c '
    unset NO_AT_BRIDGE GTK_MODULES
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null
    QT_QPA_PLATFORM=xcb TROVEX_EXPECT_CAPTURE=1 exec "$@"
' sh "$@"

#!/usr/bin/env bash
# The extension end to end: Chromium with the extension on a virtual X display opens a loopback
# page whose 12 images are inserted by script while it is scrolled; Alt+Shift+D hands them to a
# running Trovex window through the host registered for a fresh user, and the 12 files must
# arrive byte-identical in the save folder. Prints the time from the key press to the first file.
#     extension-test.sh TROVEX EXTENSION_FOLDER      (runs itself under xvfb-run)
set -euo pipefail
if [ -z "${TROVEX_EXTENSION_TEST_DISPLAY:-}" ]; then
    TROVEX_EXTENSION_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
trovex=$(readlink -f "$1")
extension=$(readlink -f "$2")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    # Chromium's helper processes outlive its main one for a moment, writing to its profile:
    # its whole session goes, and the folder is removed once they are gone.
    if [ -n "${chromium_pid:-}" ]; then kill -- -"$chromium_pid" 2>/dev/null || true; fi
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    for _ in $(seq 50); do
        rm -rf "$work" 2>/dev/null && break
        sleep 0.1
    done
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh user, and a fresh program folder for the window.
export HOME=$work/home XDG_CONFIG_HOME=$work/config TROVEX_HOME=$work/trovex
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$TROVEX_HOME" "$work/site"

# The page and its 12 images (distinct bytes each), served on 127.0.0.1.
for i in $(seq 1 12); do
    head -c $((3000 + i * 517)) /dev/urandom > "$work/site/picture-$i.png"
done
cat > "$work/site/index.html" <<'PAGE'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>waiting</title></head>
<body style="margin:0">
<div id="pictures" style="height:6000px"></div>
<script>
// Each scroll step adds the next images, as galleries that load on scroll do.
let added = 0;
function addImages() {
    const wanted = Math.min(12, Math.ceil((scrollY + innerHeight) / 500));
    for (; added < wanted; ++added) {
        const img = document.createElement("img");
        img.src = "picture-" + (added + 1) + ".png";
        img.width = 40;
        document.getElementById("pictures").appendChild(img);
    }
    if (added === 12)
        document.title = "all 12 added";
}
addEventListener("scroll", addImages);
</script>
</body></html>
PAGE
/usr/bin/python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
' "$work/site" > "$work/port" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
[ -n "$port" ] || fail "the page server did not start"

"$trovex" --register-browser > /dev/null || fail "registration failed"

# The window, on the offscreen platform, started here so that this script can end it.
QT_QPA_PLATFORM=offscreen "$trovex" > "$work/window.log" 2>&1 &
pids+=($!)

# Chromium's own binary: Debian's wrapper adds the extensions of /usr/share/chromium/extensions.
# Its default profile lies in the fresh $XDG_CONFIG_HOME, beside the registered host.
chromium=/usr/lib/chromium/chromium
[ -x "$chromium" ] || chromium=$(command -v chromium)
# In a session of its own, so that cleanup can end its helpers with it.
setsid "$chromium" --no-sandbox --no-first-run --no-default-browser-check --disable-gpu --password-store=basic \
    --load-extension="$extension" --window-size=1200,900 "http://127.0.0.1:$port/index.html" \
    > "$work/chromium.log" 2>&1 &
chromium_pid=$!
pids+=("$chromium_pid")

# A window Chromium replaces while it starts makes a search fail (BadWindow): search again.
window=""
for _ in 1 2 3; do
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "waiting" 2>/dev/null | head -1) && [ -n "$window" ] \
        && break
    sleep 1
done
[ -n "$window" ] || fail "Chromium showed no page"
xdotool windowfocus --sync "$window"
# The extension's service worker starts with the browser; give the page the scroll it waits for.
for _ in $(seq 30); do
    xdotool key --clearmodifiers End
    sleep 0.2
    xdotool search --name "all 12 added" > /dev/null 2>&1 && break
done
xdotool search --name "all 12 added" > /dev/null 2>&1 || fail "the page did not add its images"
sleep 1

saved=$TROVEX_HOME/Downloads
press() {
    xdotool windowfocus --sync "$window"
    start=$(date +%s%N)
    xdotool key --clearmodifiers alt+shift+d
    presses=$((presses + 1))
}
presses=0
press
first=""
for step in $(seq 600); do
    if [ -z "$first" ] && compgen -G "$saved/picture-*.png" > /dev/null; then
        first=$(date +%s%N)
    fi
    # On a loaded machine the extension's command may not be ready for the first press: press
    # again while nothing has come.
    if [ -z "$first" ] && [ $((step % 50)) -eq 0 ] && [ "$presses" -lt 5 ]; then
        press
    fi
    count=0
    for i in $(seq 1 12); do
        cmp -s "$work/site/picture-$i.png" "$saved/picture-$i.png" && count=$((count + 1))
    done
    [ "$count" -eq 12 ] && break
    sleep 0.1
done
[ "${count:-0}" -eq 12 ] || {
    ls -la "$saved" >&2 2>/dev/null || true
    cat "$TROVEX_HOME/Logs.txt" >&2 2>/dev/null || true
    fail "$count of 12 images arrived byte-identical"
}
echo "12 images arrived byte-identical; key press to first file: $(( (first - start) / 1000000 )) ms ($presses presses)"
"$trovex" --unregister-browser > /dev/null

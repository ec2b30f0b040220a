#!/usr/bin/env bash
# Fails when a source file includes a project header from a folder that is not below its own.
# Layers, lowest first; a folder may include its own folder and those of a lower rank.
# Front ends of the same rank (cli, ui) never include each other.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
    case $1 in
        platform) echo 0 ;;
        lib/foundation) echo 1 ;;
        lib/html) echo 2 ;;
        lib/data) echo 3 ;;
        lib/download) echo 4 ;;
        lib/analysis) echo 5 ;;
        lib/run) echo 6 ;;
        cli | lib/ui) echo 7 ;;
        app) echo 8 ;;
        *) echo -1 ;;
    esac
}

# The folder a quoted include names: "platform/X.h" or "foundation/X.h" (relative to src/lib).
include_folder() {
    case $1 in
        platform/* | cli/* | app/*) echo "${1%%/*}" ;;
        */*) echo "lib/${1%%/*}" ;;
        *) echo "" ;;
    esac
}

bad=0
while IFS= read -r file; do
    folder=$(dirname "$file")
    own=$(rank "$folder")
    if [ "$own" -lt 0 ]; then
        echo "$file: folder $folder has no layer"
        bad=1
        continue
    fi
    while IFS= read -r inc; do
        target=$(include_folder "$inc")
        [ -z "$target" ] && continue
        [ "$target" = "$folder" ] && continue
        their=$(rank "$target")
        if [ "$their" -lt 0 ] || [ "$their" -ge "$own" ]; then
            echo "$file: includes \"$inc\" from $target, which is not below $folder"
            bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    # Nothing below the user interface sees a widget or a window-system header.
    if [ "$own" -le 6 ] || [ "$folder" = cli ]; then
        if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(QtWidgets|QtGui|QWidget|QApplication|QGuiApplication|QIcon|QPixmap|QImage|QColor|QFont)' "$file"; then
            echo "$file: a widget or GUI header below the user interface"
            bad=1
        fi
    fi
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

[ "$bad" -eq 0 ] && echo "layers: every include points down"
exit "$bad"

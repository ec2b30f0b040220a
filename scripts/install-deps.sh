#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang pkg-config
    qt6-base-dev libqt6svg6 adwaita-icon-theme libxcb1-dev libcurl4-openssl-dev libssl-dev libicu-dev
    libgtest-dev libgmock-dev libbenchmark-dev libgumbo-dev libcpp-httplib-dev
    python3-pyftpdlib nginx-light gdb
    xvfb xauth trayer dbus-daemon dbus-bin
    at-spi2-core libatspi2.0-0 python3-pyatspi chromium xdotool
    dpkg-dev file desktop-file-utils appstream bash-completion lintian shared-mime-info qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian as Debian does (its profile), showing every
# tag down to the pedantic ones; fails on any error or warning.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$here/scripts/package.sh")
echo "== lintian $deb"
lintian --profile debian --display-level '>=pedantic' --display-experimental --tag-display-limit 0 \
    --fail-on error,warning "$deb"

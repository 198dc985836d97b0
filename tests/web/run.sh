#!/usr/bin/env bash
# Runs the browser test against build-web/ (made by tools/web.sh). puppeteer-core comes from the
# npm registry on the first run (no browser download: the test drives Debian's chromium).
#   bash tests/web/run.sh [--shots DIR]
# The desktop's pictures it compares with come from web_reference_shots in the desktop build
# (KEMORA_BUILD_DIR, default build/), run under xvfb-run; it is built here when missing.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
command -v chromium >/dev/null || { echo "web test: chromium is missing (bash tools/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$HERE/node_modules/puppeteer-core" ]; then
    (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
DESKTOP=$ROOT/${KEMORA_BUILD_DIR:-build}
command -v xvfb-run >/dev/null || { echo "web test: xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
[ -f "$DESKTOP/build.ninja" ] || { echo "web test: no desktop build in $DESKTOP (cmake -S . -B build -G Ninja)" >&2; exit 1; }
cmake --build "$DESKTOP" --target web_reference_shots devserver >/dev/null
export KEMORA_REFERENCE=$DESKTOP/tests/web_reference_shots KEMORA_DESKTOP=$DESKTOP
NODE_PATH="$HERE/node_modules" node "$HERE/browser_test.js" "${KEMORA_WEB_OUT:-$ROOT/build-web}" "$@"
# The start download, and the fallback fonts arriving after it.
NODE_PATH="$HERE/node_modules" node "$HERE/fonts_test.js" "${KEMORA_WEB_OUT:-$ROOT/build-web}" "$@"

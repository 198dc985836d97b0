#!/usr/bin/env bash
# Runs the browser test against build-web/ (made by tools/web.sh). puppeteer-core comes from the
# npm registry on the first run (no browser download: the test drives Debian's chromium).
#   bash tests/web/run.sh [--shots DIR]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
command -v chromium >/dev/null || { echo "web test: chromium is missing (bash tools/web.sh installs it)" >&2; exit 1; }
if [ ! -d "$HERE/node_modules/puppeteer-core" ]; then
    (cd "$HERE" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$HERE/node_modules" node "$HERE/browser_test.js" "${KEMORA_WEB_OUT:-$ROOT/build-web}" "$@"

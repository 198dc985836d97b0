#!/usr/bin/env bash
# Builds Kemora with warnings as errors and runs every test; the rendering tests run in a
# virtual X display (Xvfb), so this works on a machine without a screen. It also builds the
# tree with clang++ (warnings as errors) so both compilers stay clean; KEMORA_CLANG=0 skips that.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${KEMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DKEMORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 300 "$@"
if [ "${KEMORA_CLANG:-1}" != "0" ]; then
    CLANG_BUILD="${BUILD}-clang"
    CC=clang CXX=clang++ cmake -S . -B "$CLANG_BUILD" -G Ninja -DKEMORA_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$CLANG_BUILD" -j"$(nproc)"
fi

# --- The browser build and its test in Debian's chromium (KEMORA_WEB=0 skips) ---------------
# tools/web.sh builds the libraries once into ~/.cache/kemora-web (KEMORA_WEB_CACHE), so only the
# first run pays for them.
if [ "${KEMORA_WEB:-1}" != "0" ]; then
    bash tools/web.sh
    bash tests/web/run.sh
fi

#!/usr/bin/env bash
# Builds Kemora with warnings as errors and runs every test; the rendering tests run in a
# virtual X display (Xvfb), so this works on a machine without a screen. It also builds the
# tree with clang++ under ASan + UBSan (warnings as errors), runs the suite, the fuzz targets and
# a whole story per girl there; KEMORA_CLANG=0 skips that.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${KEMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DKEMORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)"
xvfb-run -a -s "-screen 0 1280x720x24" \
    ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" --timeout 300 "$@"
# --- Sanitizers and fuzzing (clang) -------------------------------------------------------------
# One clang configuration, warnings as errors, with ASan + UBSan in every library and test (the
# fuzz option instruments the libraries and also builds the fuzz targets): the whole suite runs
# under it, then every fuzz target for KEMORA_FUZZ_SECONDS (default 30) two at a time, then one
# whole-story headless play per girl. KEMORA_CLANG=0 skips the block.
if [ "${KEMORA_CLANG:-1}" != "0" ]; then
    SAN_BUILD="${BUILD}-san"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    CC=clang CXX=clang++ cmake -S . -B "$SAN_BUILD" -G Ninja -DKEMORA_WERROR=ON -DKEMORA_FUZZ=ON \
        -DKEMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$SAN_BUILD" -j"$(nproc)"
    # The suite's leak check stays off: the GL driver is unloaded before the check runs, so its
    # own allocations show as leaks of an unknown module and cannot be told from ours. The fuzz
    # targets and the story plays below run with it on.
    ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" xvfb-run -a -s "-screen 0 1280x720x24" \
        ctest --test-dir "$SAN_BUILD" --output-on-failure -j"$(nproc)" --timeout 600 "$@"
    KEMORA_FUZZ_DIR="$SAN_BUILD" KEMORA_FUZZ_SKIP_BUILD=1 JOBS=2 bash tools/fuzz.sh "${KEMORA_FUZZ_SECONDS:-30}"
    for girl in 1 2 3; do
        data=$(mktemp -d)
        "$SAN_BUILD/app/kemora" --headless --data-dir "$data" --autoplay best --girl "$girl" --until-ending \
            --log "$data/play.log" > "$data/out.txt" 2>&1 || { tail -20 "$data/out.txt"; exit 1; }
        tail -1 "$data/out.txt"
        rm -rf "$data"
    done
fi

# --- The browser build and its test in Debian's chromium (KEMORA_WEB=0 skips) ---------------
# tools/web.sh builds the libraries once into ~/.cache/kemora-web (KEMORA_WEB_CACHE), so only the
# first run pays for them.
if [ "${KEMORA_WEB:-1}" != "0" ]; then
    bash tools/web.sh
    bash tests/web/run.sh
fi

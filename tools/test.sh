#!/usr/bin/env bash
# Builds Kemora with warnings as errors and runs every test; the rendering tests run in a
# virtual X display (Xvfb), so this works on a machine without a screen. It also builds the
# tree with clang++ under ASan + UBSan (warnings as errors), runs the suite, the fuzz targets and
# a whole story per girl there, then builds the browser version and runs its test.
#
#   bash tools/test.sh [ctest arguments]           everything (CI and the README call this)
#   bash tools/test.sh --quick [ctest arguments]   the inner loop: one g++ build and the suite
#
# Every stage prints its time when it ends ("STAGE name: 12 s"), and the run ends with a table
# of them. KEMORA_CLANG=0 skips the sanitizer stages, KEMORA_WEB=0 the browser ones.
set -euo pipefail
cd "$(dirname "$0")/.."
QUICK=0
if [ "${1:-}" = "--quick" ]; then
    QUICK=1
    shift
fi
STAGE_TIMES=()
# stage NAME COMMAND...: runs the command, prints and keeps how long it took.
stage() {
    local name=$1
    shift
    local start=$SECONDS
    echo "=== STAGE $name"
    "$@"
    local took=$((SECONDS - start))
    echo "=== STAGE $name: ${took} s"
    STAGE_TIMES+=("$(printf '%-14s %5d s' "$name" "$took")")
}
summary() {
    echo "=== stage times"
    printf '  %s\n' "${STAGE_TIMES[@]}"
}
trap 'status=$?; [ ${#STAGE_TIMES[@]} -gt 0 ] && summary; exit $status' EXIT

stage deps bash tools/deps.sh
BUILD=${KEMORA_BUILD_DIR:-build}
JOBS=${KEMORA_JOBS:-$(nproc)}

# --- g++ build and the suite (the quick run stops after these) ---------------------------------
gcc_build() {
    cmake -S . -B "$BUILD" -G Ninja -DKEMORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$BUILD" -j"$JOBS"
}
gcc_suite() {
    xvfb-run -a -s "-screen 0 1280x720x24" \
        ctest --test-dir "$BUILD" --output-on-failure -j"$JOBS" --timeout 300 "$@"
}
stage build gcc_build
stage suite gcc_suite "$@"
if [ "$QUICK" = 1 ]; then
    exit 0
fi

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
    san_build() {
        CC=clang CXX=clang++ cmake -S . -B "$SAN_BUILD" -G Ninja -DKEMORA_WERROR=ON -DKEMORA_FUZZ=ON \
            -DKEMORA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build "$SAN_BUILD" -j"$JOBS"
    }
    # The suite's leak check stays off: the GL driver is unloaded before the check runs, so its
    # own allocations show as leaks of an unknown module and cannot be told from ours. The fuzz
    # targets and the story plays below run with it on.
    san_suite() {
        ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" xvfb-run -a -s "-screen 0 1280x720x24" \
            ctest --test-dir "$SAN_BUILD" --output-on-failure -j"$JOBS" --timeout 600 "$@"
    }
    san_fuzz() {
        KEMORA_FUZZ_DIR="$SAN_BUILD" KEMORA_FUZZ_SKIP_BUILD=1 JOBS=2 bash tools/fuzz.sh "${KEMORA_FUZZ_SECONDS:-30}"
    }
    san_stories() {
        for girl in 1 2 3; do
            data=$(mktemp -d)
            "$SAN_BUILD/app/kemora" --headless --data-dir "$data" --autoplay best --girl "$girl" --until-ending \
                --log "$data/play.log" > "$data/out.txt" 2>&1 || { tail -20 "$data/out.txt"; exit 1; }
            tail -1 "$data/out.txt"
            rm -rf "$data"
        done
    }
    stage san-build san_build
    stage san-suite san_suite "$@"
    stage fuzz san_fuzz
    stage san-stories san_stories
fi

# --- The browser build and its test in Debian's chromium (KEMORA_WEB=0 skips) ---------------
# tools/web.sh builds the libraries once into ~/.cache/kemora-web (KEMORA_WEB_CACHE), so only the
# first run pays for them.
if [ "${KEMORA_WEB:-1}" != "0" ]; then
    stage web-build bash tools/web.sh
    stage web-test bash tests/web/run.sh
fi

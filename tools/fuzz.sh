#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 60), JOBS at a time (default: every core),
# each over a corpus seeded from the shipped content and the kept regression cases
# (tools/fuzz/seeds/<target>/). Builds the targets with clang first (build dir: $KEMORA_FUZZ_DIR,
# default build-fuzz). Prints one line per target: corpus size, executions, result; exits 1
# when any target found a fault (the input is kept in <build>/findings/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
JOBS=${JOBS:-$(nproc)}
OUT=${KEMORA_FUZZ_DIR:-build-fuzz}
if [ "${KEMORA_FUZZ_SKIP_BUILD:-0}" != "1" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$OUT" -G Ninja -DKEMORA_FUZZ=ON -DKEMORA_TESTS=OFF -DKEMORA_BENCH=OFF \
        -DKEMORA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$OUT" -j"$(nproc)"
fi
# Seeds from the shipped content, by target.
seed_from() {  # target, files...
    local t=$1; shift
    mkdir -p "$OUT/corpus/$t"
    for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$OUT/corpus/$t/" 2>/dev/null || true; done
}
targets=()
for exe in "$OUT"/tools/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    t=$(basename "$exe"); t=${t#fuzz_}
    targets+=("$t")
    mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t"
    [ -d "tools/fuzz/seeds/$t" ] && seed_from "$t" tools/fuzz/seeds/"$t"/*
done
seed_from level content/levels/level_*.json
seed_from text_table content/loc/*.json
# Rich text: single lines of the shipped tables (the game shows one term at a time).
mkdir -p "$OUT/corpus/rich_text"
python3 - "$OUT/corpus/rich_text" <<'PY'
import json, sys, hashlib
for code in ("vi", "en"):
    table = json.load(open("content/loc/%s.json" % code, encoding="utf-8"))
    for text in list(table.values())[:300]:
        if isinstance(text, str):
            name = hashlib.sha1(text.encode()).hexdigest()[:16]
            open("%s/%s" % (sys.argv[1], name), "w", encoding="utf-8").write(text)
PY
seed_from character content/characters/*.json
seed_from place content/places/*.json
seed_from captions content/levels/minigame_captions.json
seed_from audio content/sounds/*
seed_from prefs tools/fuzz/seeds/prefs/*
seed_from model tests/fixtures/models/*.glb
run_one() {
    local t=$1
    local log="$OUT/findings/$t/run.log"
    local extra=()
    local timeout=10
    local asan=detect_leaks=1
    [ "$t" = audio ] && extra+=(-max_len=262144 -rss_limit_mb=4096)
    # Photos: a slow or memory-hungry file is a finding, as for a player (a second per input,
    # 256 MiB); long inputs let crafted headers, marker runs and container boxes be found. ASan's
    # quarantine of freed memory (256 MiB by default) is kept small so the limit measures what
    # the decoders hold, not what ASan keeps back.
    [ "$t" = image ] && { extra+=(-max_len=1048576 -rss_limit_mb=256 -malloc_limit_mb=256); timeout=1;
                          asan=detect_leaks=1:quarantine_size_mb=16; }
    [ "$t" = rich_text ] && extra+=(-max_len=4096)
    local corpus_before
    corpus_before=$(ls "$OUT/corpus/$t" | wc -l)
    set +e
    ASAN_OPTIONS=$asan "$OUT/tools/fuzz/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout="$timeout" \
        -artifact_prefix="$OUT/findings/$t/" -print_final_stats=1 "${extra[@]}" "$OUT/corpus/$t" >"$log" 2>&1
    local rc=$?
    set -e
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    local corpus_after
    corpus_after=$(ls "$OUT/corpus/$t" | wc -l)
    if [ $rc -eq 0 ]; then
        printf '%-14s seeds %4d  corpus %5d  executions %10s  %ss  no finding\n' "$t" "$corpus_before" "$corpus_after" "$runs" "$SECONDS_EACH"
    else
        printf '%-14s seeds %4d  corpus %5d  executions %10s  FINDING (see %s)\n' "$t" "$corpus_before" "$corpus_after" "$runs" "$log"
        return 1
    fi
}
export -f run_one
export OUT SECONDS_EACH
printf '%s\n' "${targets[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one {}' > "$OUT/fuzz-summary.txt" || status=1
sort "$OUT/fuzz-summary.txt"
exit ${status:-0}

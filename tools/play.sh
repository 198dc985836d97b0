#!/usr/bin/env bash
# Builds Kemora and starts the game. Extra arguments go to the game (see `kemora --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
BUILD=${KEMORA_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)" --target kemora
exec "$BUILD/app/kemora" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the game and plays it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target orbit_sandbox
exec ./build/app/orbit_sandbox "$@"

#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: once in a
# normal build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)

# The browser build's libraries (Debian's Emscripten, and SDL2, SDL2_mixer, Bullet, {fmt} and
# Dear ImGui compiled from Debian's source packages; tools/web.sh) are made meanwhile, beside
# the desktop builds: most of their time from scratch is SDL's configure checks, one compiler
# run after another, and downloads, which leave the second core free. They are kept in
# tools/web.sh's cache; its log is shown if they fail, and the run waits for them before the
# browser build.
web_libs_log=$(mktemp)
setsid bash tools/web.sh libraries >"$web_libs_log" 2>&1 &
web_libs=$!
trap 'kill -- -"$web_libs" 2>/dev/null || true; rm -f "$web_libs_log"' EXIT

# Every snapshot a test takes first looks through the program's globals for pointers into the
# stage's memory that a snapshot put back would pull from under them, and stops naming them.
export ORBIT_STAGE_CHECKS=1

# Formatting first: a file that differs from .clang-format fails the run in a second.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
else
  find app bench engine Scripts "Scriptable Objects" tests tools \( -name '*.cpp' -o -name '*.h' \) \
    -print0 | xargs -0 clang-format --dry-run --Werror
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
# The determinism test writes the hashes of its run: both builds must play the same game.
ORBIT_DETERMINISM_OUT="$PWD/build/determinism.txt" \
  ctest --test-dir build --output-on-failure -j"$jobs"

# The sanitizer build at -O1 with line tables only: what the sanitizers need for their reports,
# at about half the compile time of -O2 -g (the run must fit a two-core machine).
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBIT_SANITIZE=ON -DORBIT_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build build-sanitize -j"$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ORBIT_DETERMINISM_OUT="$PWD/build-sanitize/determinism.txt" \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

if ! cmp build/determinism.txt build-sanitize/determinism.txt; then
  echo "The Release and the sanitizer build played different games (hashes every 60 steps):" >&2
  diff build/determinism.txt build-sanitize/determinism.txt | head -5 >&2
  exit 1
fi

if ! wait "$web_libs"; then
  cat "$web_libs_log" >&2
  echo "The browser build's libraries could not be made (tools/web.sh libraries, above)." >&2
  exit 1
fi
grep '^web:' "$web_libs_log" >&2 || true

# The browser build, from the same sources, played in Chromium as a phone, tablets and a desktop.
bash tools/web_test.sh

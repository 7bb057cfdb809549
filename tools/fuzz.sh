#!/usr/bin/env bash
# Fuzzes one content reader, or the game playing a script, for a while:
#   tools/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: scene, template, deck, input_script, play, layers or preferences
#   (play plays each script that parses on a shipped stage, for at most 240 frames)
# Builds the fuzz build (build-fuzz: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), seeds it from the shipped content and the regression corpus,
# and runs the target for SECONDS. Every input it stops on (crash, leak, timeout, memory) is
# copied into tests/fuzz/regressions/TARGET/, which the normal test run replays.
# FUZZ_WORKERS=N runs N processes (fork mode); mind the shared machine.
set -euo pipefail

target=${1:?usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]}
seconds=${2:?usage: tools/fuzz.sh TARGET SECONDS [libFuzzer options...]}
shift 2
case "$target" in
  scene) seeds=(content/scenes); dict=tests/fuzz/content.dict ;;
  template) seeds=(content/templates); dict=tests/fuzz/content.dict ;;
  deck) seeds=(content/decks); dict=tests/fuzz/content.dict ;;
  layers) seeds=(content/physics_layers.json); dict=tests/fuzz/content.dict ;;
  input_script) seeds=(content/scripts); dict=tests/fuzz/input_script.dict ;;
  play) seeds=(content/scripts); dict=tests/fuzz/input_script.dict ;;
  preferences) seeds=(tests/fuzz/preferences_seeds); dict=tests/fuzz/preferences.dict ;;
  *) echo "unknown target '$target' (scene, template, deck, input_script, play, layers, preferences)" >&2
     exit 2 ;;
esac
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }

cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
    -DORBIT_SANITIZE=ON -DORBIT_FUZZ=ON -DORBIT_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j4 --target "fuzz_$target"

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
regressions=$root/tests/fuzz/regressions/$target
mkdir -p "$corpus" "$artifacts"
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
      -dict="$root/$dict" -artifact_prefix="$artifacts/" -print_final_stats=1)
workers=${FUZZ_WORKERS:-1}
[ "$workers" -gt 1 ] && args+=(-fork="$workers")
# Seed folders are read as they are; a seed file is copied into the working corpus.
inputs=("$corpus")
for seed in "${seeds[@]}"; do
  if [ -d "$root/$seed" ]; then inputs+=("$root/$seed"); else cp -n "$root/$seed" "$corpus/"; fi
done
[ -d "$regressions" ] && inputs+=("$regressions")

status=0
ORBIT_CONTENT_DIR=$root/content SDL_AUDIODRIVER=dummy \
  "$build/tests/fuzz_$target" "${args[@]}" "$@" "${inputs[@]}" \
  || status=$?

# Keep what it stopped on, under the name libFuzzer gave it, for the replay test.
found=0
for f in "$artifacts"/*; do
  [ -f "$f" ] || continue
  mkdir -p "$regressions"
  cp -n "$f" "$regressions/"
  echo "kept $(basename "$f") in tests/fuzz/regressions/$target/"
  found=$((found + 1))
done
echo "fuzz $target: exit $status, $found input(s) kept"
exit "$status"

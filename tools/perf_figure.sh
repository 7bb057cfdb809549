#!/usr/bin/env bash
# One stable speed figure: the instructions the game runs for a fixed scripted headless
# replay (Blue Marble, the twenty-launch script, 600 frames), counted by Valgrind's
# instruction counter, so a change that slows the game shows even on a busy machine where
# times wobble. The whole process is counted, loading included; the same build and replay
# give the same count to within about 0.01 %.
#
#   tools/perf_figure.sh [BUILD_DIR]     (default: build)
#
# Prints `instructions=N frames=600 scene=blue_marble`. Needs valgrind
# (tools/install-deps.sh); hardware counters (perf stat) are not readable on every machine.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
exe=$build/app/orbit_sandbox
[ -x "$exe" ] || { echo "perf_figure: $exe is not built" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "perf_figure: valgrind is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$root"
# Snapshots are copied whole in their frames: copying them ahead tracks writes with page faults
# that Valgrind's emulated processor does not hand back to the game as the system does.
ORBIT_STAGE_COPY_AHEAD=0 SDL_AUDIODRIVER=dummy valgrind --tool=cachegrind --cache-sim=no \
  --cachegrind-out-file="$work/out" "$exe" --headless --scene blue_marble \
  --input content/scripts/launch_twenty.txt --frames 600 >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  echo "perf_figure: the replay failed" >&2
  exit 1
}
count=$(sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' "$work/log" | tr -d ,)
[ -n "$count" ] || { cat "$work/log" >&2; echo "perf_figure: no count in the output" >&2; exit 1; }
echo "instructions=$count frames=600 scene=blue_marble"

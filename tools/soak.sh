#!/usr/bin/env bash
# Soak: Blue Marble headless at the body limit under AddressSanitizer and
# UndefinedBehaviorSanitizer for MINUTES minutes of wall time, launching every few frames.
#
#   tools/soak.sh MINUTES
#
# The run lasts the minutes asked for whatever the machine's speed: it plays frames without a
# bound and is stopped with SIGTERM when the time is up. It prints the peak resident size each
# minute, then checks that the run lasted its minutes and exited cleanly, that the sanitizers
# reported nothing, that the registry is exact (the HUD's "Satellite = N : Debris = M" counts
# equal the live craft and pieces in the dump), that the launches lasted the whole run, and
# that memory stayed flat once the sky has filled (the last minute's peak within 10 % of
# minute 4's, or of the middle minute's in a longer run). The sky takes four minutes to fill,
# so the shortest soak that can judge memory is five minutes; a shorter one is refused, and a
# run that ends before it has the two peaks to compare fails for that reason.
# Exits 0 when every check passes (the PASS line names the minutes played, the frames and the
# two peaks compared), 1 when one fails or cannot be made, 2 on a bad argument.
#
# The build is build-sanitize (configured with -DORBIT_SANITIZE=ON when missing; only the
# executable is built). ORBIT_SOAK_BUILD names another build folder, ORBIT_SOAK_KEEP=1 keeps
# the run's files. Not part of the normal test run.
set -euo pipefail

usage() {
  echo "usage: tools/soak.sh MINUTES   (a whole number of minutes, 1 to 600)" >&2
  exit 2
}
[ $# -eq 1 ] || usage
[[ $1 =~ ^[0-9]{1,3}$ ]] || usage
minutes=$((10#$1))
if [ "$minutes" -lt 1 ] || [ "$minutes" -gt 600 ]; then usage; fi
# Memory is judged from the minute the sky has filled (fill) against a later one.
fill=4
shortest=$((fill + 1))
if [ "$minutes" -lt "$shortest" ]; then
  echo "soak: $minutes minutes cannot judge memory growth: the sky fills in the first $fill" \
    "minutes and the peak of minute $fill is compared with a later one; the shortest soak is" \
    "$shortest minutes" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBIT_SOAK_BUILD:-$root/build-sanitize}
for tool in cmake jq awk; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is needed (tools/install-deps.sh)" >&2; exit 1; }
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBIT_SANITIZE=ON \
    -DORBIT_BENCH=OFF >/dev/null
fi
grep -q '^ORBIT_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "soak: $build is not a sanitizer build (-DORBIT_SANITIZE=ON)" >&2; exit 1; }
cmake --build "$build" --target orbit_sandbox -j"$(nproc)" >/dev/null
exe=$build/app/orbit_sandbox

work=$(mktemp -d "${TMPDIR:-/tmp}/orbit_soak.XXXXXX")
cleanup() {
  if [ "${ORBIT_SOAK_KEEP:-0}" = 1 ]; then echo "soak: files kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

export SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1
seed=1

# The input: four presses of "Limit +" take the limit from 200 to 1000, launches every other
# frame fill the sky to the limit within the first 600 frames, then a launch every `period`
# frames keeps it there (refused while full, taken again as bodies crash or leave the area).
# The launches go on for as many frames as a machine far faster than any seen plays in the
# time (2,000 a second; the sanitizer build plays a few hundred), spaced wider on a long soak
# so that the script stays within the 16 MiB an input script may be.
make_script() {  # frames period file
  awk -v frames="$1" -v period="$2" 'BEGIN {
    for (f = 1; f <= 4; ++f) print f, "tap Limit_Button"
    for (f = 10; f < frames; f += (f < 600 ? 2 : period)) print f, "tap Launch_Button"
  }' >"$3"
}
budget=$((minutes * 60 * 2000))
period=$(( (budget + 549999) / 550000 ))
[ "$period" -ge 6 ] || period=6
echo "soak: $minutes min at the body limit, build $build"
make_script "$budget" "$period" "$work/soak.txt"
last_launch=$(awk 'END { print $1 }' "$work/soak.txt")

# Frames without a bound (ten thousand hours' worth): only the SIGTERM below ends the run, at
# the end of a frame, after writing its dump; it then exits with 143.
"$exe" --headless --scene blue_marble --seed "$seed" --frames 999999999 --input "$work/soak.txt" \
  --dump "$work/soak.json" >"$work/soak.out" 2>"$work/soak.err" &
pid=$!
started=$(date +%s)
stop_at=$((started + minutes * 60))
# A run that does not stop on SIGTERM is killed outright two minutes later.
deadline=$((stop_at + 120))
stopped=0

declare -a peaks=()
next=$((started + 60))
peak_kb=0
rss_kb=0
sample() {
  peaks+=("$peak_kb")
  printf 'soak: minute %d: peak resident %d MB (now %d MB)\n' "${#peaks[@]}" \
    $((peak_kb / 1024)) $((rss_kb / 1024))
  next=$((next + 60))
}
while kill -0 "$pid" 2>/dev/null; do
  if hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) && [ -n "$hwm" ]; then
    peak_kb=$hwm
    rss_kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  fi
  now=$(date +%s)
  if [ "$now" -ge "$next" ] && [ "${#peaks[@]}" -lt "$minutes" ]; then sample; fi
  if [ "$stopped" -eq 0 ] && [ "$now" -ge "$stop_at" ]; then
    # The last minute's peak is taken as the time runs out, before the run stops.
    while [ "${#peaks[@]}" -lt "$minutes" ]; do sample; done
    kill -TERM "$pid" 2>/dev/null || true
    stopped=1
  fi
  if [ "$now" -ge "$deadline" ]; then
    echo "soak: the run has not ended after $((now - started)) s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  sleep 2
done
status=0
wait "$pid" || status=$?
elapsed=$(($(date +%s) - started))
echo "soak: the run ended after $elapsed s with exit code $status; last peak resident" \
  "$((peak_kb / 1024)) MB"

failed=0
fail() {
  echo "soak: FAIL: $*" >&2
  failed=1
}

# 143 and stopped: ended by the SIGTERM above, when its minutes were up.
if [ "$stopped" -eq 0 ]; then
  fail "the run ended after $elapsed s, before its $minutes minutes were up (exit code $status, see $work/soak.err)"
elif [ "$status" -ne 143 ]; then
  fail "the run exited with $status (see $work/soak.err)"
fi

reports=$({ grep -hE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error' \
  "$work"/soak.err || true; } | wc -l)
if [ "$reports" -eq 0 ]; then
  echo "soak: sanitizer reports: 0"
else
  fail "$reports sanitizer reports:"
  grep -hE -A12 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error' "$work"/*.err | head -60 >&2
fi

# The registry against the scene: craft are the active Sat_A and Probe_B roots, pieces the
# active rigid bodies of the break-up templates (Craft_Pieces, Stage_Pieces).
if [ -s "$work/soak.json" ] && counts=$(jq -r '
    (.texts["HUD/Count_Text"] // "missing") as $hud
    | [.objects[] | select(.active)] as $live
    | ($live | map(select(.path | test("(^|/)(Sat_A|Probe_B)$"))) | length) as $craft
    | ($live | map(select(has("velocity")
        and (.path | test("(^|/)(Piece_[0-9]+|Tank_Top|Tank_Bottom|Nozzle)$")))) | length) as $pieces
    | "\($hud)\t\($craft)\t\($pieces)\t\(.texts["HUD/Limit_Text"] // "missing")"' "$work/soak.json"); then
  IFS=$'\t' read -r hud craft pieces limit <<<"$counts"
  played=$(jq -r '.frame' "$work/soak.json")
  expected=$(printf 'Satellite = %03d : Debris = %03d' "$craft" "$pieces")
  echo "soak: HUD '$hud', $limit; the dump holds $craft craft and $pieces pieces"
  [ "$hud" = "$expected" ] || fail "the registry is not exact: the HUD shows '$hud', the scene '$expected'"
  [ "$limit" = "Limit = 1000" ] || fail "the run was not at the body limit of 1000 ('$limit')"
  [ $((craft + pieces)) -ge 900 ] || fail "only $((craft + pieces)) bodies at the end: not at the limit"
  [ "$played" -le "$last_launch" ] ||
    fail "the run played $played frames, past the script's last launch at frame $last_launch"
else
  fail "no readable dump ($work/soak.json)"
fi

# Flat memory: once the sky has filled, the peak grows by no more than 10 %. Filling takes the
# first three to four minutes in the sanitizer build (pieces pile up until the limit holds),
# so the last minute's peak is compared with that of minute 4, or of the minute halfway
# through a longer run. A run without both peaks cannot judge memory, and fails for it.
half=$(( (${#peaks[@]} + 1) / 2 ))
from=$(( half > fill ? half : fill ))
judged=""
if [ "${#peaks[@]}" -gt "$from" ]; then
  middle=${peaks[$((from - 1))]}
  last=${peaks[-1]}
  judged="peak resident $((middle / 1024)) MB at minute $from and $((last / 1024)) MB at minute ${#peaks[@]}"
  if [ "$last" -gt $((middle + middle / 10)) ]; then
    fail "memory grew from $((middle / 1024)) MB (minute $from) to $((last / 1024)) MB (minute ${#peaks[@]})"
  else
    echo "soak: memory flat: $judged"
  fi
else
  fail "cannot judge memory growth: the run gave the peak of ${#peaks[@]} minute(s) only, and judging compares minute $from with a later one"
fi

if [ "$failed" -eq 0 ]; then
  echo "soak: PASS: $minutes minutes played, $played frames; $judged (within 10 %)"
else
  ORBIT_SOAK_KEEP=1
fi
exit "$failed"

#!/usr/bin/env bash
# The game for web browsers (WebAssembly and WebGL 2), from the same sources as the desktop.
#
#   bash tools/web.sh            installs what is missing, builds the site, prints its folder last
#   bash tools/web.sh serve      builds it, then serves it on 127.0.0.1 and prints the address
#                                (ORBIT_WEB_PORT picks the port, ORBIT_WEB_HOST the address)
#   bash tools/web.sh libraries  installs what is missing and builds the libraries below only
#                                (the test command makes them while the desktop builds compile)
#
# Everything comes from Debian: its Emscripten, and SDL2, SDL2_mixer, Bullet, {fmt} and Dear
# ImGui compiled for the web from Debian's source packages. apt is given a private list of
# source entries (made from the machine's own package sources) and a private state folder, so
# the machine's configuration is never changed. The compiled libraries are kept in
# $ORBIT_WEB_CACHE (default ~/.cache/orbit-sandbox-web), so a second build skips them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-build}
jobs=${ORBIT_WEB_JOBS:-$(nproc)}
cache=${ORBIT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orbit-sandbox-web}
build=${ORBIT_WEB_BUILD:-$root/build-web}

say() { echo "web: $*" >&2; }

# --- Debian's packages -------------------------------------------------------------------------
packages=(emscripten nodejs dpkg-dev cmake ninja-build libglm-dev nlohmann-json3-dev libstb-dev
  fonts-dejavu-core fonts-ipafont-gothic fonttools python3 g++)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian's package; any node on PATH serves.
if command -v node >/dev/null; then
  missing=("${missing[@]/nodejs/}")
fi
read -r -a missing <<<"${missing[*]}"
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# Debian's Emscripten finds Node's modules (acorn and friends) in Debian's folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EMCC_SKIP_SANITY_CHECK=1
emver=$(emcc -dumpversion)

# --- The libraries, from Debian's source packages ------------------------------------------------
# The recipe's own version: raise it when a library's flags change, and every library is built
# again into a fresh folder.
recipe=1
prefix=$cache/emscripten-$emver-r$recipe
src=$cache/sources
mkdir -p "$prefix/lib" "$prefix/include" "$src" "$cache/work"

apt_dir=$cache/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")

# Source entries for each Debian entry of the machine's own package sources (one-line lists
# and deb822 files alike), written to apt's private folder.
private_sources() {
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  : >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" | grep -i debian >>"$apt_dir/sources.list" || true
  done
  rm -f "$apt_dir/parts"/*.sources
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822: one stanza a paragraph; keep Debian's stanzas that give binary packages.
    perl -00 -ne 'if (/^Types:.*\bdeb\b/mi && /debian/i) { s/^Types:.*$/Types: deb-src/mi; print }' "$f" \
      >"$apt_dir/parts/$(basename "$f")"
  done
}

# Unpacks Debian's source package $1 into $src/$1 (once).
fetch_source() {
  local name=$1
  [ -f "$src/$name.stamp" ] && return 0
  if [ ! -f "$apt_dir/updated" ]; then
    private_sources
    say "reading Debian's source package lists (private apt state in $apt_dir)"
    apt-get "${apt_opts[@]}" update -q >&2
    touch "$apt_dir/updated"
  fi
  rm -rf "${src:?}/$name" && mkdir -p "$src/$name"
  (cd "$src/$name" && apt-get "${apt_opts[@]}" source -q "$name" >&2)
  touch "$src/$name.stamp"
}

# The unpacked folder of source package $1.
source_dir() { find "$src/$1" -mindepth 1 -maxdepth 1 -type d | head -1; }

emflags="-O2"

build_sdl2() {
  fetch_source libsdl2
  local s b
  s=$(source_dir libsdl2)
  b=$cache/work/sdl2
  rm -rf "$b"
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$emflags" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    >"$b.log" 2>&1 || { tail -30 "$b.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 ||
    { tail -30 "$b.log" >&2; return 1; }
}

build_sdl2_mixer() {
  fetch_source libsdl2-mixer
  local s b
  s=$(source_dir libsdl2-mixer)
  b=$cache/work/sdl2_mixer
  rm -rf "$b"
  local codecs=()
  for c in CMD FLAC MOD MIDI OPUS MP3 VORBIS_STB VORBIS_TREMOR VORBIS_VORBISFILE OGG GME WAVPACK \
    MIDI_FLUIDSYNTH MIDI_NATIVE MIDI_TIMIDITY MOD_MODPLUG MOD_XMP MP3_MINIMP3 MP3_MPG123 FLAC_LIBFLAC \
    FLAC_DRFLAC VORBIS AIFF VOC; do
    codecs+=("-DSDL2MIXER_$c=OFF")
  done
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DCMAKE_C_FLAGS="$emflags" -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_SAMPLES=OFF "${codecs[@]}" -DSDL2MIXER_WAVE=ON >"$b.log" 2>&1 ||
    { tail -30 "$b.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 ||
    { tail -30 "$b.log" >&2; return 1; }
}

build_bullet() {
  fetch_source bullet
  local s b
  s=$(source_dir bullet)
  b=$cache/work/bullet
  rm -rf "$b"
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$emflags" -DCMAKE_CXX_FLAGS="$emflags" \
    -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DBULLET2_MULTITHREADING=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF >"$b.log" 2>&1 || { tail -30 "$b.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" --target LinearMath BulletCollision BulletDynamics >>"$b.log" 2>&1 ||
    { tail -30 "$b.log" >&2; return 1; }
  # Its install step wants targets that were not built: copy the libraries and headers.
  find "$b" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
  mkdir -p "$prefix/include/bullet"
  (cd "$s/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
}

build_fmt() {
  fetch_source fmtlib
  local s b
  s=$(source_dir fmtlib)
  b=$cache/work/fmt
  rm -rf "$b"
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_CXX_FLAGS="$emflags" -DFMT_DOC=OFF -DFMT_TEST=OFF -DBUILD_SHARED_LIBS=OFF \
    >"$b.log" 2>&1 || { tail -30 "$b.log" >&2; return 1; }
  cmake --build "$b" -j"$jobs" >>"$b.log" 2>&1 && cmake --install "$b" >>"$b.log" 2>&1 ||
    { tail -30 "$b.log" >&2; return 1; }
}

# Dear ImGui has no build of its own: its sources, the standard-string helpers and the SDL
# backend, compiled as one library (the engine compiles the OpenGL ES 3 backend itself).
build_imgui() {
  fetch_source imgui
  local s b
  s=$(source_dir imgui)
  b=$cache/work/imgui
  rm -rf "$b" && mkdir -p "$b" "$prefix/include/imgui"
  local files=("$s"/imgui*.cpp "$s/misc/cpp/imgui_stdlib.cpp" "$s/backends/imgui_impl_sdl.cpp")
  [ -f "$s/backends/imgui_impl_sdl.cpp" ] || files[2]=$s/backends/imgui_impl_sdl2.cpp
  local objs=()
  for f in "${files[@]}"; do
    objs+=("$b/$(basename "$f" .cpp).o")
    em++ $emflags -std=c++17 -DIMGUI_IMPL_OPENGL_ES3 -I"$s" -I"$prefix/include/SDL2" -c "$f" \
      -o "$b/$(basename "$f" .cpp).o" &
  done
  wait
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$s"/*.h "$s/misc/cpp/imgui_stdlib.h" "$s"/backends/imgui_impl_sdl*.h \
    "$s"/backends/imgui_impl_opengl3*.h "$prefix/include/imgui/"
}

for lib in sdl2 sdl2_mixer bullet fmt imgui; do
  [ -f "$prefix/$lib.done" ] && continue
  say "building $lib for the web (once; kept in $prefix)"
  started=$(date +%s)
  "build_$lib"
  touch "$prefix/$lib.done"
  say "$lib built in $(($(date +%s) - started)) s"
done
[ "$mode" = libraries ] && exit 0

# --- The game ---------------------------------------------------------------------------------
imgui_src=$(source_dir imgui)
# The sounds are synthesised by the same program as on the desktop, built for this machine.
mkdir -p "$build/host"
if [ ! -x "$build/host/make_sounds" ] || [ tools/make_sounds.cpp -nt "$build/host/make_sounds" ]; then
  g++ -std=c++20 -O2 -Wall -Wextra tools/make_sounds.cpp -o "$build/host/make_sounds"
fi
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORBIT_WEB_PREFIX="$prefix" -DORBIT_WEB_IMGUI_SOURCE="$imgui_src" \
  -DORBIT_HOST_MAKE_SOUNDS="$build/host/make_sounds" >"$build/configure.log" 2>&1 ||
  { tail -40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build" -j"$jobs" >&2
site=$build/site
say "the site is ready: $site"
if [ "$mode" = serve ]; then
  say "serving it; open the address below (Ctrl-C stops)"
  exec node tools/web_serve.js "$site" "${ORBIT_WEB_PORT:-8080}"
fi
echo "$site"

#!/usr/bin/env bash
# Installs every Debian package Orbit Sandbox needs to build, run and test.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libepoxy-dev libimgui-dev
  libglm-dev nlohmann-json3-dev libfmt-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-ipafont-gothic
  libgl1-mesa-dri libegl-mesa0 libegl1-mesa-dev
  xvfb xauth jq
  mold  # links the many test programs in a fraction of the default linker's time
  valgrind  # tools/perf_figure.sh counts instructions with it
  clang libclang-rt-14-dev  # tools/fuzz.sh: clang with libFuzzer
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build needs (as root), or prints the exact
# apt-get line to run (otherwise). Sourced by play.sh and test.sh.
set -euo pipefail

VX_PACKAGES=(
  g++ cmake ninja-build pkg-config
  zlib1g-dev libsdl2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev
  libimgui-dev libpng-dev libgl-dev fonts-dejavu-core
  clang libclang-rt-14-dev
)

vx_missing_packages() {
  local missing=()
  for p in "${VX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

vx_install_packages() {
  local missing
  missing=$(vx_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
  else
    echo "These Debian packages are missing. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
  fi
}

# vx_build <build dir> [cmake options...]
vx_build() {
  local dir=$1
  shift
  cmake -S "$VX_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}

#!/usr/bin/env bash
# Builds the game and its assets and starts it from the run folder build/run.
set -euo pipefail
VX_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$VX_ROOT/tools/setup.sh"
vx_install_packages
vx_build "$VX_ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x "$VX_ROOT/build/VorlixWorlds" ]; then
  echo "Everything built. The game itself does not start yet: its graphics layer, menus and worlds are not written."
  exit 0
fi
cd "$VX_ROOT/build/run"
exec "$VX_ROOT/build/VorlixWorlds" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds in the release preset only what it runs
# (the runner and the game data file) and plays the game in a window. Without
# a display (no DISPLAY or WAYLAND_DISPLAY) it says so and plays off-screen
# instead (--video=egl, the virtual clock, a step limit), silently: the
# virtual clock runs faster than sound plays. In a window the sound plays
# through SDL2 (where no output device opens, the runner says so and plays
# silently). Extra arguments go to the runner after these and replace them
# where they repeat (for example --video=null or --max-steps=1000).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_deps
source scripts/build_env.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tessrift game_data

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/bin/tessrift "$@"
fi
echo "run.sh: no display found; playing off-screen (--video=egl, 600 steps)" >&2
exec build/release/bin/tessrift --video=egl --audio=null --clock=virtual --max-steps=600 "$@"

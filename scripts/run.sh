#!/usr/bin/env bash
# Installs what is missing, builds in the release preset only what it runs
# (the runner and the game data file) and plays the game. Until the rendering
# and audio back ends exist the game plays headless: null video, null audio,
# the virtual clock and a step limit. Extra arguments go to the runner after these and replace
# them where they repeat (for example --max-steps=1000).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_deps

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tessrift game_data

exec build/release/bin/tessrift --video=null --audio=null --clock=virtual --no-splash \
  --max-steps=600 "$@"

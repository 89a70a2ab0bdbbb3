#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs it.
# Until the runner exists this runs the benchmark programs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_deps

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ -x build/release/bin/tessrift ] && [ -f build/release/bin/assets/game.ios ]; then
  exec build/release/bin/tessrift "$@"
fi
for b in build/release/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b") ==="
  "$b"
done

#!/usr/bin/env bash
# Installs what is missing, checks the include order of the layers, builds,
# and runs every test: once in the debug preset and once under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_deps

echo "=== layers ==="
python3 tools/checks/check_layers.py

jobs=$(nproc)
for preset in debug asan; do
  echo "=== $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The fuzzers (clang, a project of their own): replay each seed corpus, then a
# short seeded run on a scratch copy of it.
echo "=== fuzz ==="
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build/fuzz -j "$jobs"
# Each fuzz target: replay its seed corpus, then a short seeded run on a
# scratch copy of it, capped in time so a slow target cannot eat CI's budget.
for target in chunk_walk images ds_text ini json_decode buffer_load audio game_load; do
  build/fuzz/fuzz_$target build/fuzz/corpus/$target -runs=0
  rm -rf build/fuzz/scratch && cp -r build/fuzz/corpus/$target build/fuzz/scratch
  build/fuzz/fuzz_$target build/fuzz/scratch -runs=20000 -max_total_time=60 -seed=1 \
    -artifact_prefix=build/fuzz/
done
echo "All tests passed."

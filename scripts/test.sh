#!/usr/bin/env bash
# Installs what is missing, checks the include order of the layers, builds,
# and runs every test: once in the debug preset (g++, the pooled memory
# manager) and once in the sanitizer preset (clang, AddressSanitizer +
# UndefinedBehaviorSanitizer), which also builds the fuzz targets; then
# replays each fuzz target's seeds. Prints the time of each phase.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_deps
source scripts/build_env.sh

# Each phase's name, wall seconds and CPU seconds (user + system of the
# programs it ran), printed as they end and again at exit (also when a phase
# fails), so every log shows where the time went, even on a busy machine.
phase_names=()
phase_secs=()
phase_cpu=()
# CPU seconds used so far by this shell's finished children: user and system
# clock ticks, fields 16 and 17 of /proc/PID/stat (the name field, "(bash)",
# holds no space).
vt_cpu_secs() {
  local stat
  read -r -a stat < /proc/$$/stat
  echo $(((stat[15] + stat[16]) / $(getconf CLK_TCK)))
}
vt_phase() {
  local name=$1
  shift
  echo "=== $name ==="
  local start=$SECONDS
  local cpu_start
  cpu_start=$(vt_cpu_secs)
  "$@"
  local cpu=$(($(vt_cpu_secs) - cpu_start))
  phase_names+=("$name")
  phase_secs+=($((SECONDS - start)))
  phase_cpu+=("$cpu")
  echo "=== $name: $((SECONDS - start)) s, CPU $cpu s ==="
}
vt_phase_summary() {
  echo "--- phase times (wall, CPU) ---"
  local i
  for i in "${!phase_names[@]}"; do
    printf '%6d s %7d s  %s\n' "${phase_secs[$i]}" "${phase_cpu[$i]}" "${phase_names[$i]}"
  done
  printf '%6d s %7d s  all\n' "$SECONDS" "$(vt_cpu_secs)"
}
trap vt_phase_summary EXIT
vt_quiet() {
  "$@" >/dev/null
}

vt_phase "layers" python3 tools/checks/check_layers.py

# Every test runs in the debug build. The sanitizer build runs them all but
# the scenarios labelled `long` (whole levels, menus or minutes of sound
# played through, five to thirty times slower under the sanitizers); the
# shorter scenarios run there too, so a memory fault the game's code reaches
# in play still shows.
jobs=$(nproc)
for preset in debug asan; do
  skip=()
  [ "$preset" = asan ] && skip=(-LE long)
  vt_phase "$preset: configure" vt_quiet cmake --preset "$preset"
  vt_phase "$preset: build" cmake --build --preset "$preset" -j "$jobs"
  vt_phase "$preset: tests" ctest --preset "$preset" -j "$jobs" "${skip[@]}"
done

# The fuzz targets link the sanitizer build's engine. Each one: replay its
# seed corpus, then a short seeded run on a scratch copy of it, capped in time
# so a slow target cannot eat CI's budget. Crash files go beside the targets.
# The targets run one a core, the slowest first; the output of each is printed
# whole when it ends, and the phase fails when any target fails.
vt_phase "fuzz: build" cmake --build --preset asan -j "$jobs" --target fuzz
fuzz=build/asan/fuzz
vt_fuzz_target() {
  local fuzz=$1 target=$2
  local scratch=$fuzz/scratch-$target log=$fuzz/log-$target.txt status=0
  {
    "$fuzz/fuzz_$target" "$fuzz/corpus/$target" -runs=0 -artifact_prefix="$fuzz/" &&
      rm -rf "$scratch" && cp -r "$fuzz/corpus/$target" "$scratch" &&
      "$fuzz/fuzz_$target" "$scratch" -runs=20000 -max_total_time=60 -seed=1 \
        -artifact_prefix="$fuzz/" &&
      rm -rf "$scratch"
  } >"$log" 2>&1 || status=$?
  flock "$fuzz/log.lock" cat "$log"
  [ "$status" = 0 ] || echo "=== fuzz_$target failed (status $status) ==="
  return $((status ? 1 : 0))
}
export -f vt_fuzz_target
vt_fuzz() {
  printf '%s\n' regexp buffer_load chunk_walk objrt closures skeleton json_parse bytecode game_load \
      network debug_packets images model_text audio ds_text json_decode ini |
    xargs -P "$jobs" -I{} bash -c 'vt_fuzz_target "$@"' vt_fuzz_target "$fuzz" {}
}
vt_phase "fuzz: replay and seeded runs" vt_fuzz
echo "All tests passed."

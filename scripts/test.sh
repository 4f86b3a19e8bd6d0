#!/usr/bin/env bash
# Installs what is missing, builds both presets and runs every test: native (plain, then with
# AddressSanitizer/UBSan, plus short fuzzer runs), then win32 under Wine and Xvfb.
# Exits non-zero on the first failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${ZAX_JOBS:-$(nproc)}

# Each stage with the time since the start, so that a run shows where its time goes.
started=$(date +%s)
step() { printf '\n=== %s (at %d s) ===\n' "$*" $(( $(date +%s) - started )); }

step "system packages"
bash scripts/setup.sh
step "cross-built libraries"
bash scripts/deps-win32.sh

for preset in native native-asan; do
  step "$preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  step "$preset: tests"
  ctest --preset "$preset" -j "$jobs"
done

if [ -x scripts/fuzz.sh ]; then
  step "fuzzers (short runs)"
  bash scripts/fuzz.sh --short
fi

step "win32: build"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
step "win32: tests under Wine"
source scripts/wine-env.sh
zax_wine_session --own-display
# The tests that send keys or read their window back each take a session of their own (a slot).
zax_wine_slots_start "$jobs"
ctest --preset win32 -j "$jobs" --resource-spec-file "$ZAX_WINE_SLOTS_FILE"
step "all tests passed"

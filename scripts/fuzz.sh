#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, ASan, UBSan) and runs each of them.
#
#   scripts/fuzz.sh --short        every target for a bounded time (ZAX_FUZZ_SECONDS, default 15 s),
#                                  from a fixed random seed (ZAX_FUZZ_SEED, default 1): the test
#                                  command explores the same inputs on every machine, so a result
#                                  seen before a commit is the result CI sees; --long explores anew
#   scripts/fuzz.sh --long [N]     every target for N executions (default 10,000,000)
#   scripts/fuzz.sh ... -- <names> only the named targets
#
# A target is any fuzz/<name>/ folder whose CMakeLists.txt calls zax_add_fuzzer(<name> ...);
# its seeds are fuzz/corpus/<name>/ (read only: new inputs go to a scratch corpus in the build
# tree). Crash inputs are written to build/fuzz/artifacts/. Exits non-zero when any target finds
# a fault. Prints executions per second for each target. Two targets run at a time (ZAX_JOBS).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mode=${1:-}
runs=10000000
seconds=${ZAX_FUZZ_SECONDS:-15}
case "$mode" in
  --short) shift ;;
  --long) shift; if [[ ${1:-} =~ ^[0-9]+$ ]]; then runs=$1; shift; fi ;;
  *) echo "usage: $0 --short | --long [N] [-- names...]" >&2; exit 2 ;;
esac
[ "${1:-}" = "--" ] && shift
only=("$@")

build=${ZAX_FUZZ_BUILD:-$root/build/fuzz}
jobs=${ZAX_JOBS:-2}
[ "$jobs" -gt 2 ] 2>/dev/null && jobs=2

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target zax_fuzzers -j "$jobs"

artifacts=$build/artifacts
mkdir -p "$artifacts"

# One target's run: its log in the build tree, its summary line in $build/<name>.result; fails when
# the target found a fault.
run_target() {
  local name=$1 dir=fuzz/$1/ exe=$build/fuzz/$1/fuzz_$1
  local work=$build/corpus/$name seeds=() limit max_len log rc execs rate
  mkdir -p "$work"
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  if [ "$mode" = --short ]; then
    limit=(-max_total_time="$seconds" -seed="${ZAX_FUZZ_SEED:-1}")
  else
    limit=(-runs="$runs")
  fi
  # Inputs up to 1 MiB by default (libFuzzer's own default is 4 KB, too short to find a cost that
  # grows with a line's or a file's length); a target may set its own in fuzz/<name>/max_len.
  max_len=1048576
  [ -f "$dir/max_len" ] && max_len=$(tr -dc 0-9 < "$dir/max_len")
  log=$build/$name.log
  echo "=== fuzz $name (${limit[*]})"
  # -timeout: one input running longer than 10 s is a finding (a hang); rss_limit caps memory.
  "$exe" "$work" "${seeds[@]}" "${limit[@]}" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ $rc -ne 0 ]; then
    echo "fuzz: $name FOUND A FAULT (exit $rc); log $log, inputs in $artifacts" >&2
    grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -5 >&2 || true
  fi
  printf '%-16s %12s runs %10s exec/s  %s\n' "$name" "${execs:-?}" "${rate:-?}" \
    "$([ $rc -eq 0 ] && echo ok || echo FAULT)" >"$build/$name.result"
  return $rc
}

# The targets run $jobs at a time (each is one process on one core).
status=0
names=()
for dir in fuzz/*/; do
  name=$(basename "$dir")
  [ -f "$dir/CMakeLists.txt" ] || continue
  [ -x "$build/fuzz/$name/fuzz_$name" ] || { echo "fuzz: no executable for $name" >&2; status=1; continue; }
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ " $name " ]]; then continue; fi
  names+=("$name")
  rm -f "$build/$name.result"
done
set +e
running=0
for name in "${names[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
while [ $running -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
set -e
for name in "${names[@]}"; do
  cat "$build/$name.result" 2>/dev/null || { echo "$name: no result"; status=1; }
done
exit $status

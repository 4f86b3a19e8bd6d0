#!/usr/bin/env bash
# Frame cost of the stand-in simulator without and with the module loaded through the launcher,
# under Wine and Xvfb. The figure is the host thread's CPU time per frame: Mesa rasterises on the
# calling thread (LP_NUM_THREADS=0), so it holds the host's work, the module's hooks and every
# OpenGL call the module adds, and none of the waiting that makes wall time jump by ±20 % on a
# shared machine. Many short rounds, the two alternated (ABBA, so a drift in the machine's speed
# weighs on both alike); each round's ratio module / alone is one sample, and the mean of the
# samples is given with its 95 % confidence interval. Resident memory (the working set after the
# frames) is reported beside it. Benchmarks never pass or fail on time: --ci only shortens the run.
#
#   bench/frame/run.sh [--ci] [BIN_DIR] [FRAMES] [ROUNDS] [-- STAND-IN OPTIONS]
#   defaults: build/win32/bin 150 16; the options go to both programs (e.g. -- --no-fps-line: play
#   without the simulator's frame-rate display, as it starts; the module extends that line)
#   (--ci: 40 frames, 2 rounds: the benchmark runs, its figures mean little)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ci=0
if [ "${1:-}" = "--ci" ]; then ci=1; shift; fi
positional=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do positional+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
standin=("$@")
set -- "${positional[@]}"
bin=$(cd "${1:-$root/build/win32/bin}" && pwd)
frames=${2:-$([ $ci = 1 ] && echo 40 || echo 150)}
rounds=${3:-$([ $ci = 1 ] && echo 2 || echo 16)}
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "bench: $bin/$f is missing (build the win32 preset first)" >&2; exit 1; }
done
source "$root/scripts/wine-env.sh"
zax_wine_display
export LP_NUM_THREADS=0

out=$(mktemp -d)
trap 'rm -rf "$out"; zax_wine_cleanup' EXIT
trace_win=$(winepath -w "$out/trace.txt" 2>/dev/null)
# Runs one configuration; prints "cpu_ms mean_ms rss_mb" of its frames, from the stand-in's trace.
one() {
  rm -f "$out/trace.txt"
  wine "$@" ${standin[@]+"${standin[@]}"} --bench "$frames" --registry-scope bench-frame --reg-reset --trace "$trace_win" >"$out/log" 2>&1 </dev/null ||
    { echo "bench: run failed: $*" >&2; cat "$out/log" >&2; exit 1; }
  sed -n 's/^bench .*mean_ms \([0-9.]*\) cpu_ms \([0-9.]*\) .*rss_mb \([0-9.]*\) .*/\2 \1 \3/p' "$out/trace.txt" | tail -1
}
alone() { one "$bin/FuturePinball.exe"; }
module() { one "$bin/ZAXLauncher.exe" "$bin/FuturePinball.exe" --expect-module ZAX.dll; }

samples=()
for r in $(seq "$rounds"); do
  if [ $((r % 2)) = 1 ]; then a=$(alone); m=$(module); else m=$(module); a=$(alone); fi
  [ -n "$a" ] && [ -n "$m" ] || { echo "bench: no figures in round $r" >&2; exit 1; }
  samples+=("$a $m")
  read -r ac aw ar mc mw mr <<<"$a $m"
  echo "round $r: host alone $ac ms CPU ($aw ms wall, $ar MB), with module $mc ms CPU ($mw ms wall, $mr MB)" >&2
done

printf '%s\n' "${samples[@]}" | awk -v f="$frames" -v n="$rounds" '
  function median(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  { ac[NR] = $1; aw[NR] = $2; ar[NR] = $3; mc[NR] = $4; mw[NR] = $5; mr[NR] = $6
    rc[NR] = $4 / $1; rw[NR] = $5 / $2; sum += rc[NR]; sq += rc[NR] * rc[NR] }
  END {
    mean = sum / NR
    sd = NR > 1 ? sqrt((sq - NR * mean * mean) / (NR - 1)) : 0
    # Student t at 97.5 % for NR - 1 degrees of freedom (1.96 beyond 30).
    split("12.71 4.30 3.18 2.78 2.57 2.45 2.36 2.31 2.26 2.23 2.20 2.18 2.16 2.14 2.13 2.12 2.11 2.10 2.09 2.09", t, " ")
    q = NR - 1 <= 20 ? t[NR - 1 > 0 ? NR - 1 : 1] : (NR - 1 <= 30 ? 2.05 : 1.96)
    half = NR > 1 ? q * sd / sqrt(NR) : 0
    printf "frames per round %d, rounds %d (host thread CPU per frame, Mesa on the host thread)\n", f, NR
    printf "host alone:  %.3f ms CPU, %.3f ms wall, resident %.1f MB (medians)\n", median(ac, NR), median(aw, NR), median(ar, NR)
    printf "with ZAX.dll: %.3f ms CPU, %.3f ms wall, resident %.1f MB (medians)\n", median(mc, NR), median(mw, NR), median(mr, NR)
    printf "CPU ratio module / alone: mean %.4f, 95%% interval %.4f to %.4f, median %.4f; wall ratio median %.3f\n",
           mean, mean - half, mean + half, median(rc, NR), median(rw, NR)
  }'

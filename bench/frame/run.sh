#!/usr/bin/env bash
# Frame cost of the stand-in simulator without and with the module loaded through the launcher,
# under Wine and Xvfb. The figure is the host thread's CPU time per frame: Mesa rasterises on the
# calling thread (LP_NUM_THREADS=0), so it holds the host's work, the module's hooks and every
# OpenGL call the module adds, and none of the waiting that makes wall time jump by ±20 % on a
# shared machine. Many short rounds, the two alternated (ABBA, so a drift in the machine's speed
# weighs on both alike); each round's ratio module / alone is one sample, and the mean of the
# samples is given with its 95 % confidence interval. Resident memory (the working set after the
# frames) and the bytes in use in the process's Windows heaps are reported beside it. The module
# plays from a folder of its own laid out as a player installs the release: the shipped binaries
# stripped of their debug information (which the host would otherwise map), no settings files left
# by other runs. Last, the OpenGL calls per frame of both programs are counted through Wine's
# opengl trace channel (every call that reaches opengl32, the host's and the module's; the
# difference of a long and a short run, so start-up drops out): a figure that does not depend on
# the machine's speed. Benchmarks never pass or fail on time: --ci only shortens the run.
#
#   bench/frame/run.sh [--ci] [BIN_DIR] [FRAMES] [ROUNDS] [-- STAND-IN OPTIONS]
#   defaults: build/win32/bin 150 16; the options go to both programs (e.g. -- --no-fps-line: play
#   without the simulator's frame-rate display, as it starts; the module extends that line)
#   (--ci: 40 frames, 2 rounds: the benchmark runs, its figures mean little)
#
# Inside one process instead, what the interceptions the host calls for every object cost it:
#
#   bench/frame/run.sh --alternate BLOCK [BIN_DIR] [FRAMES] [PROCESSES] [-- STAND-IN OPTIONS]
#
# runs the module PROCESSES times (default 3) for FRAMES frames (default 1200) with
# ZAX_ALTERNATE_HOOKS=BLOCK: the module takes those interceptions off after every BLOCK-th swap and
# puts them back BLOCK swaps later, and the stand-in reports its frames in runs by whether they
# were on (--bench-runs). Two processes differ in memory layout, JIT placement and the machine's
# moment by more than a few per cent; two neighbouring runs of one process share the first two,
# and the more of the third the shorter they are (this machine's speed changes by a fifth from
# one half second to the next: a block of 6 frames did better than one of 20). Each pair of
# neighbouring runs gives one ratio on / off; their geometric mean is given with its 95 %
# interval, per process and pooled, and beside it the same for an "on" run against the next "on"
# run (no difference but the noise: the method's control). The views and the frame's own work
# stay attached throughout, so this is the per-object share only; the whole module is the
# comparison above.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
ci=0
alternate=0
if [ "${1:-}" = "--ci" ]; then ci=1; shift; fi
if [ "${1:-}" = "--alternate" ]; then
  alternate=${2:-}
  [[ "$alternate" =~ ^[0-9]+$ ]] && [ "$alternate" -ge 4 ] && [ "$alternate" -le 100000 ] ||
    { echo "bench: --alternate needs a block of 4 to 100000 frames" >&2; exit 2; }
  shift 2
fi
positional=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do positional+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift
standin=("$@")
set -- "${positional[@]}"
bin=$(cd "${1:-$root/build/win32/bin}" && pwd)
if [ "$alternate" != 0 ]; then
  frames=${2:-1200}
  rounds=${3:-3}
else
  frames=${2:-$([ $ci = 1 ] && echo 40 || echo 150)}
  rounds=${3:-$([ $ci = 1 ] && echo 2 || echo 16)}
fi
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "bench: $bin/$f is missing (build the win32 preset first)" >&2; exit 1; }
done
source "$root/scripts/wine-env.sh"
zax_wine_use_slot || exit 1
zax_wine_display
export LP_NUM_THREADS=0

# Student's t at 97.5 % for 1 to 20 degrees of freedom (2.05 to 30, 1.96 beyond), for the intervals.
student="12.71 4.30 3.18 2.78 2.57 2.45 2.36 2.31 2.26 2.23 2.20 2.18 2.16 2.14 2.13 2.12 2.11 2.10 2.09 2.09"
out=$(mktemp -d)
trap 'rm -rf "$out"; zax_wine_cleanup' EXIT
trace_win=$(winepath -w "$out/trace.txt" 2>/dev/null)

# The player's folder: the stand-in and the shipped binaries, stripped as the release strips them.
game=$out/game
mkdir -p "$game"
cp "$bin/FuturePinball.exe" "$game/"
source "$root/scripts/release-binaries.sh"
objcopy=i686-w64-mingw32-objcopy
command -v "$objcopy" >/dev/null || objcopy=
for b in "${RELEASE_BINARIES[@]}"; do
  read -r _ file dest <<<"$b"
  case "$dest" in ZAX-SDK/*) continue ;; esac  # the SDK's example is not installed
  [ -f "$bin/../$file" ] || continue
  mkdir -p "$game/$(dirname "$dest")"
  if [ -n "$objcopy" ]; then "$objcopy" --strip-all "$bin/../$file" "$game/$dest"; else cp "$bin/../$file" "$game/$dest"; fi
done
[ -n "$objcopy" ] && layout="stripped as shipped" || layout="as built ($objcopy missing: not stripped)"

# Runs one configuration for FRAMES frames; prints "cpu_ms mean_ms rss_mb heap_mb" of its frames,
# from the stand-in's trace.
run() {
  local n=$1; shift
  rm -f "$out/trace.txt"
  wine "$@" ${standin[@]+"${standin[@]}"} --bench "$n" --registry-scope bench-frame --reg-reset --trace "$trace_win" >"$out/log" 2>"$out/err" </dev/null ||
    { echo "bench: run failed: $*" >&2; cat "$out/log" "$out/err" >&2; exit 1; }
}
one() {
  run "$frames" "$@"
  sed -n 's/^bench .*mean_ms \([0-9.]*\) cpu_ms \([0-9.]*\) .*rss_mb \([0-9.]*\) .*heap_mb \([0-9.]*\).*/\2 \1 \3 \4/p' "$out/trace.txt" | tail -1
}
alone_cmd=("$game/FuturePinball.exe")
module_cmd=("$game/ZAXLauncher.exe" "$game/FuturePinball.exe" --expect-module ZAX.dll)
alone() { one "${alone_cmd[@]}"; }
module() { one "${module_cmd[@]}"; }

if [ "$alternate" != 0 ]; then
  for p in $(seq "$rounds"); do
    ZAX_ALTERNATE_HOOKS=$alternate run "$frames" "${module_cmd[@]}" --bench-runs
    awk -v p="$p" '$1 == "bench-run" { print p, $3, $5, $7, $9, $11 }' "$out/trace.txt" >>"$out/runs"
    echo "process $p: $(grep -c '^bench-run' "$out/trace.txt") runs" >&2
  done
  [ -s "$out/runs" ] || { echo "bench: the stand-in reported no runs" >&2; exit 1; }
  # Lines "process hooks first frames cpu_ms wall_ms", in the order of the frames.
  awk -v student="$student" -v block="$alternate" -v f="$frames" -v n="$rounds" -v layout="$layout" '
    # Ratios are averaged as logarithms: the mean of x / y over noise alike in both is above 1 by
    # about the noise squared (a per cent at this spread), the geometric mean is not.
    function add(k, r) { r = log(r); cnt[k]++; s1[k] += r; s2[k] += r * r }
    function report(k, label,   m, sd, q, half) {
      if (cnt[k] < 2) { printf "%s: fewer than two pairs\n", label; return }
      m = s1[k] / cnt[k]; sd = sqrt((s2[k] - cnt[k] * m * m) / (cnt[k] - 1))
      q = cnt[k] - 1 <= 20 ? t[cnt[k] - 1] : (cnt[k] - 1 <= 30 ? 2.05 : 1.96)
      half = q * sd / sqrt(cnt[k])
      printf "%s: %.4f, 95%% interval %.4f to %.4f (%d pairs, spread of one pair %.1f %%)\n", label, exp(m), exp(m - half), exp(m + half), cnt[k], 100 * sd
    }
    BEGIN { split(student, t, " ") }
    {
      if ($1 != proc) { proc = $1; have = 0; haveOn = 0 }
      # A run follows the one before it: pairs without overlap, on against off, in either order.
      if (have && $2 != hooks && $4 > 0 && frames0 > 0) {
        on = $2 == 1 ? $5 : cpu; off = $2 == 1 ? cpu : $5
        onW = $2 == 1 ? $6 : wall; offW = $2 == 1 ? wall : $6
        if (on > 0 && off > 0 && onW > 0 && offW > 0) { add("cpu", on / off); add("wall", onW / offW); add("cpu" proc, on / off) }
        have = 0
      } else { have = 1; hooks = $2; cpu = $5; wall = $6; frames0 = $4 }
      if ($2 == 1) { if (haveOn && lastOn > 0 && $5 > 0) add("control", lastOn / $5); lastOn = $5; haveOn = 1 }
      procs[proc] = 1
    }
    END {
      printf "per-object interceptions on against off, runs of %d frames (the first and last left out), %d processes of %d frames, %s\n", block, n, f, layout
      report("cpu", "host thread CPU per frame, on / off")
      report("wall", "wall time per frame, on / off")
      for (p = 1; p <= n; p++) if (p in procs) report("cpu" p, "  process " p ", CPU on / off")
      report("control", "control, CPU of an on run / the next on run")
    }' "$out/runs"
  exit 0
fi

samples=()
for r in $(seq "$rounds"); do
  if [ $((r % 2)) = 1 ]; then a=$(alone); m=$(module); else m=$(module); a=$(alone); fi
  [ -n "$a" ] && [ -n "$m" ] || { echo "bench: no figures in round $r" >&2; exit 1; }
  samples+=("$a $m")
  read -r ac aw ar ah mc mw mr mh <<<"$a $m"
  echo "round $r: host alone $ac ms CPU ($aw ms wall, $ar MB), with module $mc ms CPU ($mw ms wall, $mr MB)" >&2
done

printf '%s\n' "${samples[@]}" | awk -v student="$student" -v f="$frames" -v n="$rounds" -v layout="$layout" '
  function median(a, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  { ac[NR] = $1; aw[NR] = $2; ar[NR] = $3; ah[NR] = $4; mc[NR] = $5; mw[NR] = $6; mr[NR] = $7; mh[NR] = $8
    rc[NR] = $5 / $1; rw[NR] = $6 / $2; sum += rc[NR]; sq += rc[NR] * rc[NR] }
  END {
    mean = sum / NR
    sd = NR > 1 ? sqrt((sq - NR * mean * mean) / (NR - 1)) : 0
    # Student t at 97.5 % for NR - 1 degrees of freedom (1.96 beyond 30).
    split(student, t, " ")
    q = NR - 1 <= 20 ? t[NR - 1 > 0 ? NR - 1 : 1] : (NR - 1 <= 30 ? 2.05 : 1.96)
    half = NR > 1 ? q * sd / sqrt(NR) : 0
    printf "frames per round %d, rounds %d (host thread CPU per frame, Mesa on the host thread)\n", f, NR
    printf "host alone:  %.3f ms CPU, %.3f ms wall, resident %.1f MB, Windows heaps %.1f MB in use (medians)\n", median(ac, NR), median(aw, NR), median(ar, NR), median(ah, NR)
    printf "with ZAX.dll (%s): %.3f ms CPU, %.3f ms wall, resident %.1f MB, Windows heaps %.1f MB in use (medians)\n", layout, median(mc, NR), median(mw, NR), median(mr, NR), median(mh, NR)
    printf "CPU ratio module / alone: mean %.4f, 95%% interval %.4f to %.4f, median %.4f; wall ratio median %.3f\n",
           mean, mean - half, mean + half, median(rc, NR), median(rw, NR)
  }'

# OpenGL calls per frame, from Wine's opengl trace channel: a run of 2N frames less a run of N.
gl_frames=$([ $ci = 1 ] && echo 10 || echo 40)
glcount() {  # N COMMAND...: "function count" lines of a run of N frames
  local n=$1; shift
  WINEDEBUG=+opengl run "$n" "$@"
  grep -o 'trace:opengl:[A-Za-z0-9_]*' "$out/err" | sed 's/trace:opengl://' | sort | uniq -c | awk '{print $2, $1}'
}
{
  glcount "$gl_frames" "${alone_cmd[@]}" | sed 's/^/a1 /'
  glcount $((2 * gl_frames)) "${alone_cmd[@]}" | sed 's/^/a2 /'
  glcount "$gl_frames" "${module_cmd[@]}" | sed 's/^/m1 /'
  glcount $((2 * gl_frames)) "${module_cmd[@]}" | sed 's/^/m2 /'
} | awk -v n="$gl_frames" '
  { c[$1, $2] += $3; f[$2] = 1 }
  END {
    for (k in f) { a = (c["a2", k] - c["a1", k]) / n; m = (c["m2", k] - c["m1", k]) / n; A += a; M += m
                   if (a != m) { d[k] = m - a; aa[k] = a; mm[k] = m } }
    printf "OpenGL calls per frame (Wine opengl trace, %d frames less %d): host alone %.1f, with ZAX.dll %.1f (%+.1f)\n", 2 * n, n, A, M, M - A
    for (k in d) printf "  %-22s %6.1f %6.1f %+6.1f\n", k, aa[k], mm[k], d[k] | "sort -k4,4gr -k1,1"
  }'

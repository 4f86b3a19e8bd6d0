#!/usr/bin/env bash
# Frame-time benchmark of the stand-in simulator, without and with the module loaded through the
# launcher, side by side under Wine and Xvfb. Rounds alternate the two, and the median of each is
# reported together with their ratio.
#
#   bench/frame/run.sh [BIN_DIR] [FRAMES] [ROUNDS]     defaults: build/win32/bin 300 3
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bin=$(cd "${1:-$root/build/win32/bin}" && pwd)
frames=${2:-300}
rounds=${3:-3}
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "bench: $bin/$f is missing (build the win32 preset first)" >&2; exit 1; }
done
source "$root/scripts/wine-env.sh"
zax_wine_prefix_ready

xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 199); do [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

mean() {  # runs one configuration, prints its mean frame time in ms
  local out
  out=$(wine "$@" --bench "$frames" --registry-scope bench-frame --reg-reset 2>&1) ||
    { echo "bench: run failed: $*" >&2; echo "$out" >&2; exit 1; }
  sed -n 's/.*mean_ms=\([0-9.]*\).*/\1/p' <<<"$out" | tail -1
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

alone=() module=()
for r in $(seq "$rounds"); do
  alone+=("$(mean "$bin/FuturePinball.exe")")
  module+=("$(mean "$bin/ZAXLauncher.exe" "$bin/FuturePinball.exe" --expect-module ZAX.dll)")
  echo "round $r: host alone ${alone[-1]} ms, with module ${module[-1]} ms" >&2
done
a=$(median "${alone[@]}")
m=$(median "${module[@]}")
awk -v a="$a" -v m="$m" -v f="$frames" 'BEGIN {
  printf "frame time over %d frames (median of rounds): host alone %.3f ms, with ZAX.dll %.3f ms, ratio %.3f\n", f, a, m, m / a }'

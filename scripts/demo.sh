#!/usr/bin/env bash
# Demo: installs what is missing, builds the win32 preset, and plays the stand-in simulator with
# ZAX.dll loaded through the launcher under Xvfb and Wine, once with the simulator's perspective
# camera and once in its arcade mode. Screenshots land in out/screenshots/ (traces beside them).
# Idempotent: a second run rebuilds nothing and only replays the scenes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
frames=${ZAX_DEMO_FRAMES:-60}

step() { printf '\n=== %s ===\n' "$*"; }

step "system packages"
bash scripts/setup.sh
if [ -f scripts/deps-win32.sh ]; then
  step "cross-built libraries"
  bash scripts/deps-win32.sh >/dev/null
fi

step "win32 build"
cmake --preset win32 >/dev/null
# The programs the demo runs; the whole tree builds with: cmake --build --preset win32
cmake --build --preset win32 -j 2 --target standin_host launcher ZAX

bin=$root/build/win32/bin
for f in FuturePinball.exe ZAXLauncher.exe ZAX.dll; do
  [ -f "$bin/$f" ] || { echo "demo: $bin/$f was not built" >&2; exit 1; }
done

source scripts/wine-env.sh
zax_wine_prefix_ready
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 200 249); do [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

shots=$root/out/screenshots
mkdir -p "$shots"
win() { printf 'Z:%s' "${1//\//\\}"; }   # Unix path -> Wine path

play() {  # play <scene> [host options...]
  local scene=$1; shift
  local args=(--frames "$frames" --trace "$(win "$shots/$scene.trace")" --expect-module ZAX.dll)
  for f in 5 $((frames / 2)) $((frames - 1)); do
    args+=(--shot "$f:$(win "$shots/$scene-$(printf '%03d' "$f").png")")
  done
  step "scene $scene: $frames frames"
  wine "$bin/ZAXLauncher.exe" "$bin/FuturePinball.exe" /play "${args[@]}" "$@"
}

play perspective --registry-scope demo-perspective --reg-reset
play arcade --registry-scope demo-arcade --reg-reset --reg ArcadeMode=1

step "screenshots"
ls -1 "$shots"/*.png

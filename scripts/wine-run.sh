#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix and a display.
# CMake uses it as the cross-compiling emulator, so ctest runs win32 tests through it.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
zax_wine_prefix_ready || exit 1
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" wine "$@"
fi
exec wine "$@"

#!/usr/bin/env bash
# Runs a Windows program under Wine with the project's prefix and a display (a private Xvfb when
# none is set). CMake uses it as the cross-compiling emulator, so ctest runs win32 tests through it.
# A test that ctest gave a slot of the resource "wine" runs in that slot's session (wine-env.sh).
set -u
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-env.sh"
zax_wine_use_slot || exit 1
zax_wine_display || exit 1
# Without an Xvfb of its own the program takes this process's place (a timeout's kill reaches it).
[ -n "${ZAX_XVFB_PID:-}" ] || exec wine "$@"
wine "$@"

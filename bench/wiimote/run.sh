#!/bin/bash
# Runs the Wiimote latency measurement under Wine with a private Xvfb and Wine server.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build/win32}
source scripts/wine-env.sh
zax_wine_session --own-display
scripts/wine-run.sh "$BUILD/bench/wiimote/bench_wiimote_latency.exe" "${2:-2000}"

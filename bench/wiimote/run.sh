#!/bin/bash
# Runs the Wiimote latency measurement under Wine with a private Xvfb and Wine server.
set -e
cd "$(dirname "$0")/../.."
BUILD=${1:-build/win32}
source scripts/wine-env.sh
zax_wine_prefix_ready
source scripts/xvfb.sh
zax_start_xvfb
zax_wine_server_start
trap 'zax_wine_server_stop; kill $ZAX_XVFB_PID' EXIT
scripts/wine-run.sh "$BUILD/bench/wiimote/bench_wiimote_latency.exe" "${2:-2000}"

#!/bin/bash
# Packs the built tree a second time and compares every archive with the first packing's.
# Usage: release_reproducible.sh <source dir> <build dir> <release-test dir>
set -euo pipefail
src=$1 build=$2 release=$3
bash "$src/scripts/release.sh" --no-build --build-dir "$build" --out "$release/b" 2>/dev/null
cd "$release"
for f in a/*.zip a/*.tar.gz; do
  cmp "$f" "b/${f#a/}"
done

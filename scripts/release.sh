#!/usr/bin/env bash
# Makes the release a player downloads, from the Windows build:
#
#   out/release/ZAX-<version>-win32/              the files as they go into Future Pinball's folder
#   out/release/ZAX-<version>-win32.zip           the same folder, zipped
#   out/release/ZAX-<version>-win32-symbols.zip   the binaries' debug information (<binary>.debug)
#   out/release/ZAX-<version>-source.tar.gz       the source of this commit (git archive)
#   out/release/ZAX-<version>-SHA256SUMS
#
#   bash scripts/release.sh [--no-build] [--build-dir DIR] [--out DIR]
#
# It builds what is missing (the cross-built libraries, the win32 preset's shipped targets) unless
# --no-build says the tree is built. The version is the project's (project() in CMakeLists.txt).
# Run twice on one commit it writes the same bytes: the binaries carry no link time and no path
# of this machine, the archives fixed times (the commit's), modes and order.
#
# The shipped binaries are stripped; each names its debug file (.gnu_debuglink), which a debugger
# or Wine's backtrace finds beside it once the symbols archive is unpacked into the same folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=1
bdir=$root/build/win32
out=$root/out/release
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --build-dir) bdir=$(cd "$2" && pwd); shift ;;
    --out) mkdir -p "$2"; out=$(cd "$2" && pwd); shift ;;
    *) echo "usage: $0 [--no-build] [--build-dir DIR] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "release: $*" >&2; }
die() { say "ERROR: $*"; exit 1; }
T0=$(date +%s)

source scripts/release-binaries.sh
# The plug-in SDK's built part (import library, module-definition file): whatever the target
# zax_sdk writes into <build>/sdk/ goes into ZAX-SDK/ beside the headers, when the target exists.
SDK_TARGET=zax_sdk

if [ "$build" = 1 ]; then
  bash scripts/deps-win32.sh >/dev/null
  cmake --preset win32 >/dev/null
  targets=()
  for b in "${RELEASE_BINARIES[@]}"; do targets+=("${b%% *}"); done
  if ninja -C "$bdir" -t targets all 2>/dev/null | grep -q "^$SDK_TARGET:"; then targets+=("$SDK_TARGET"); fi
  say "building ${targets[*]}"
  cmake --build "$bdir" -j "${ZAX_JOBS:-2}" --target "${targets[@]}" >/dev/null
fi

version=$(cat "$bdir/zax_release_version.txt" 2>/dev/null) || die "$bdir is not configured (cmake --preset win32)"
name=ZAX-$version-win32
stage=$out/$name
syms=$out/$name-symbols
TRIPLE=i686-w64-mingw32
OBJCOPY=$TRIPLE-objcopy
command -v "$OBJCOPY" >/dev/null || die "$OBJCOPY not found (run scripts/setup.sh)"

rm -rf "$stage" "$syms"
mkdir -p "$stage" "$syms"

# Binaries: stripped, with a link to their debug file.
for b in "${RELEASE_BINARIES[@]}"; do
  read -r _ file dest <<<"$b"
  src=$bdir/$file
  [ -f "$src" ] || die "$src is missing: build it first (bash scripts/release.sh without --no-build)"
  base=$(basename "$dest")
  mkdir -p "$stage/$(dirname "$dest")"
  # objcopy writes the time into a PE header unless told a fixed one; the link wrote none.
  SOURCE_DATE_EPOCH=0 "$OBJCOPY" --only-keep-debug "$src" "$syms/$base.debug"
  # objcopy reads the debug file (for its checksum) by the name it stores: run beside it.
  (cd "$syms" && SOURCE_DATE_EPOCH=0 "$OBJCOPY" --strip-all --add-gnu-debuglink="$base.debug" "$src" "$stage/$dest")
done

# Texts and the SDK.
copy() { mkdir -p "$stage/$(dirname "$2")"; cp "$1" "$stage/$2"; }
copy LICENSE ZAX-LICENSE.txt
copy THIRD-PARTY-NOTICES ZAX-THIRD-PARTY-NOTICES.txt
copy docs/player-guide.md ZAX-docs/player-guide.md
copy docs/tables.md ZAX-docs/tables.md
copy docs/plugins.md ZAX-docs/plugins.md
for f in docs/images/*.png; do copy "$f" "ZAX-docs/images/$(basename "$f")"; done
for f in sdk/*; do [ -f "$f" ] && copy "$f" "ZAX-SDK/$(basename "$f")"; done
copy programs/plugin_checkerboard/checkerboard_plugin.cpp ZAX-SDK/example/checkerboard_plugin.cpp
if [ -d "$bdir/sdk" ]; then
  for f in "$bdir"/sdk/*; do [ -f "$f" ] && copy "$f" "ZAX-SDK/$(basename "$f")"; done
fi

# Archives: entries in name order, the commit's time, fixed modes; the same bytes on every run.
epoch=$(git log -1 --format=%ct 2>/dev/null || echo 315532800)
[ -z "$(git status --porcelain 2>/dev/null)" ] || say "note: the tree has uncommitted changes"
python3 - "$epoch" "$out/$name.zip" "$stage" "$name" "$out/$name-symbols.zip" "$syms" "$name-symbols" <<'EOF'
import os, sys, time, zipfile
epoch = max(int(sys.argv[1]), 315532800)  # zip times start in 1980
stamp = time.gmtime(epoch)[:6]
for zip_path, folder, prefix in ((sys.argv[2], sys.argv[3], sys.argv[4]), (sys.argv[5], sys.argv[6], sys.argv[7])):
    files = []
    for dirpath, dirnames, filenames in os.walk(folder):
        for f in filenames:
            full = os.path.join(dirpath, f)
            files.append(os.path.relpath(full, folder).replace(os.sep, "/"))
    tmp = zip_path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for rel in sorted(files):
            info = zipfile.ZipInfo(prefix + "/" + rel, date_time=stamp)
            info.create_system = 3
            info.external_attr = (0o100755 if rel.endswith((".exe", ".dll")) else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(folder, rel), "rb") as fh:
                z.writestr(info, fh.read(), compresslevel=9)
    os.replace(tmp, zip_path)
EOF
rm -rf "$syms"
if git rev-parse --git-dir >/dev/null 2>&1; then
  git archive --format=tar --prefix="ZAX-$version/" HEAD | gzip -n -9 >"$out/ZAX-$version-source.tar.gz"
fi
(cd "$out" && sha256sum "$name.zip" "$name-symbols.zip" $(ls "ZAX-$version-source.tar.gz" 2>/dev/null) \
  >"ZAX-$version-SHA256SUMS")

say "wrote $stage/ and $out/$name.zip (+ symbols, source, SHA256SUMS) in $(( $(date +%s) - T0 )) s"
(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >&2

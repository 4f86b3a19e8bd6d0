#!/usr/bin/env bash
# Cross-builds the third-party libraries of the win32 build (OpenCV with PNG through libpng, GLEW,
# LZO, minizip, Assimp with its glTF importer only, libjpeg-turbo's libjpeg) as static i686 mingw
# (posix threads) libraries
# from Debian's own source packages, into a cache outside the repository:
#
#   $ZAX_DEPS_DIR/<key>/{include,lib}      ZAX_DEPS_DIR defaults to /var/cache/zax-deps
#
# <key> hashes the source package versions, the toolchain package versions and every build flag,
# so a changed input builds a new prefix beside the old one. A prefix is complete when its stamp
# file (written last) holds the key; a prefix without it (interrupted run) is wiped and rebuilt.
#
#   scripts/deps-win32.sh                build if needed, print the prefix on the last line
#   scripts/deps-win32.sh --print-prefix print the prefix; exit 3 if it is not built yet
#
# Cold build measured on the two-core machine (empty ccache; only the new source packages fetched):
# 2144 s wall (35.7 min) while other builds kept the load at 10-15, with 12.6 min of CPU time
# (user + sys), so about 7 minutes on two idle cores. Of the wall time OpenCV took 82 %, Assimp 13 %,
# libpng, LZO, GLEW and minizip together 4 %. libjpeg-turbo, added later, builds in 8 s (a warm
# ccache rebuild of everything after its addition: 523 s while a full test run kept both cores busy).
# The prefix maps (recipe 3) changed every compile command, so the cache was rebuilt once: 2917 s
# wall while five other builds kept the load at 12-15, with 14.8 min of CPU time (user + sys),
# about 7.5 minutes on two idle cores (a fifth of OpenCV came from ccache, from an interrupted run).
set -euo pipefail

ROOT=${ZAX_DEPS_DIR:-/var/cache/zax-deps}
JOBS=${ZAX_JOBS:-2}
[ "$JOBS" -gt 2 ] 2>/dev/null && JOBS=2
MODE=build
case "${1:-}" in
  --print-prefix) MODE=print ;;
  "") ;;
  *) echo "usage: $0 [--print-prefix]" >&2; exit 2 ;;
esac

say() { echo "deps-win32: $*" >&2; }
die() { say "ERROR: $*"; exit 1; }

# Bump when the recipe below changes in a way the flags do not show.
RECIPE=3
TRIPLE=i686-w64-mingw32
CC=$TRIPLE-gcc-posix
CXX=$TRIPLE-g++-posix
AR=$TRIPLE-ar
RANLIB=$TRIPLE-ranlib
MINGW_ROOT=/usr/$TRIPLE
ZLIB_A=$MINGW_ROOT/lib/libz.a
# The module's own Windows code-generation flags and definitions (cmake/compiler_flags.txt, the one
# list the tree reads too), optimised, with line tables only.
flag_line() {
  sed -n "s/^$1 *= *//p" "$(dirname "${BASH_SOURCE[0]}")/../cmake/compiler_flags.txt"
}
CODEGEN="$(flag_line win32_debug) $(flag_line win32_stack) $(flag_line win32_maths)"
DEFINES=$(flag_line win32_definitions)
[ -n "${CODEGEN// /}" ] && [ -n "$DEFINES" ] || { echo "deps-win32: no win32 flags in cmake/compiler_flags.txt" >&2; exit 1; }
CFLAGS_COMMON="-O2 -g1 $CODEGEN -D${DEFINES// / -D}"
SRC_PKGS=(opencv glew lzo2 minizip libpng1.6 libjpeg-turbo assimp utfcpp)
TOOL_PKGS=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix mingw-w64-i686-dev
  binutils-mingw-w64-i686 libz-mingw-w64-dev)
OPENCV_OPTS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_LIST=calib3d,imgcodecs
  -DBUILD_ZLIB=OFF -DZLIB_LIBRARY=$ZLIB_A -DZLIB_INCLUDE_DIR=$MINGW_ROOT/include
  -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF
  -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python2=OFF -DBUILD_opencv_python3=OFF
  -DBUILD_opencv_world=OFF -DBUILD_PACKAGE=OFF -DENABLE_PRECOMPILED_HEADERS=OFF
  -DOPENCV_GENERATE_PKGCONFIG=OFF -DINSTALL_C_EXAMPLES=OFF -DINSTALL_PYTHON_EXAMPLES=OFF
  -DWITH_PNG=ON -DBUILD_PNG=OFF
  -DWITH_JPEG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF
  -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF
  -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF
  -DWITH_IMGCODEC_PFM=OFF
  -DWITH_IPP=OFF -DWITH_ITT=OFF -DBUILD_ITT=OFF -DWITH_OPENCL=OFF -DWITH_ADE=OFF
  -DWITH_PROTOBUF=OFF -DWITH_LAPACK=OFF -DWITH_EIGEN=OFF -DWITH_TBB=OFF -DWITH_OPENMP=OFF
  -DWITH_WIN32UI=OFF -DWITH_DSHOW=OFF -DWITH_MSMF=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF
  -DWITH_QT=OFF -DWITH_GTK=OFF -DWITH_VTK=OFF -DWITH_OPENGL=OFF -DWITH_QUIRC=OFF
  -DWITH_1394=OFF -DWITH_V4L=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF
  -DCPU_BASELINE=SSE2 -DCPU_DISPATCH=
)
# Assimp: the library alone, importing glTF (1.0 and 2.0) and nothing else. Draco stays off (Debian's
# source is patched to require a system libdraco; that patch is reverted in the build's copy).
ASSIMP_OPTS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF -DASSIMP_BUILD_GLTF_IMPORTER=ON
  -DASSIMP_NO_EXPORT=ON -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF
  -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_DOCS=OFF -DASSIMP_BUILD_DRACO=OFF
  -DASSIMP_BUILD_ZLIB=OFF -DZLIB_LIBRARY=$ZLIB_A -DZLIB_INCLUDE_DIR=$MINGW_ROOT/include
  -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF -DASSIMP_IGNORE_GIT_HASH=ON
  -DASSIMP_INJECT_DEBUG_POSTFIX=OFF -DASSIMP_DOUBLE_PRECISION=OFF -DASSIMP_OPT_BUILD_PACKAGES=OFF
)
# libjpeg-turbo: the libjpeg API alone (no TurboJPEG, no SIMD, which would need nasm).
JPEG_OPTS=(
  -DCMAKE_BUILD_TYPE=Release
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
  -DWITH_ARITH_DEC=ON -DWITH_ARITH_ENC=OFF -DWITH_12BIT=OFF
)
# libpng: the library's C files with its prebuilt configuration (every feature of the stock build).
PNG_SRCS=(png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
  pngwio pngwrite pngwtran pngwutil)

# --- the key -------------------------------------------------------------------------------------

# Newest version of a source package that apt-get source would fetch.
src_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}

declare -A VER
for p in "${SRC_PKGS[@]}"; do
  VER[$p]=$(src_version "$p")
  if [ -z "${VER[$p]}" ]; then
    if [ "$(id -u)" = 0 ] && [ "$MODE" = build ]; then
      say "no source record for '$p': running apt-get update"
      apt-get update -q >/dev/null || die "apt-get update failed"
      VER[$p]=$(src_version "$p")
    fi
    [ -n "${VER[$p]}" ] || die "source package '$p' is unknown to apt (run scripts/setup.sh, then apt-get update)"
  fi
done
for p in "${TOOL_PKGS[@]}"; do
  v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) || die "package '$p' is not installed (run scripts/setup.sh)"
  VER[$p]=$v
done

key_text() {
  echo "recipe=$RECIPE triple=$TRIPLE"
  for p in "${SRC_PKGS[@]}" "${TOOL_PKGS[@]}"; do echo "$p=${VER[$p]}"; done
  echo "cflags=$CFLAGS_COMMON"
  echo "opencv=${OPENCV_OPTS[*]}"
  echo "assimp=${ASSIMP_OPTS[*]}"
  echo "png=${PNG_SRCS[*]}"
  echo "jpeg=${JPEG_OPTS[*]}"
  echo "maps=$MAPS_TEXT"
}
# Prefix maps: the cache's own folders become fixed names in everything compiled. The key names them
# by role, since the prefix itself is named by the key. (A map whose folder is a prefix of another's
# is given first: the last matching map wins.)
MAPS_TEXT="sources=/zax-deps/src prefix=/zax-deps build=/zax-deps/build"
prefix_maps() {
  echo "-ffile-prefix-map=$SOURCES=/zax-deps/src -ffile-prefix-map=$PREFIX=/zax-deps" \
    "-ffile-prefix-map=$BUILD=/zax-deps/build"
}
KEY=$(key_text | sha256sum | cut -c1-16)
PREFIX=$ROOT/$KEY
STAMP=$PREFIX/.complete
BUILD=$PREFIX.build
SOURCES=$ROOT/sources

is_complete() { [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$KEY" ]; }

if [ "$MODE" = print ]; then
  echo "$PREFIX"
  is_complete || exit 3
  exit 0
fi
if is_complete; then
  say "cache complete: $PREFIX"
  echo "$PREFIX"
  exit 0
fi

# --- build ---------------------------------------------------------------------------------------

mkdir -p "$ROOT" 2>/dev/null && [ -w "$ROOT" ] ||
  die "cannot write $ROOT (set ZAX_DEPS_DIR to a writable folder)"
for t in "$CC" "$CXX" "$AR" cmake ninja pkg-config patch dpkg-deb; do
  command -v "$t" >/dev/null || die "'$t' not found (run scripts/setup.sh)"
done
[ -f "$ZLIB_A" ] || die "$ZLIB_A missing (install libz-mingw-w64-dev via scripts/setup.sh)"

exec 9>"$PREFIX.lock"
if ! flock -n 9; then
  say "another run is building $PREFIX; waiting"
  flock 9
fi
if is_complete; then
  say "cache complete: $PREFIX"
  echo "$PREFIX"
  exit 0
fi

if [ -e "$PREFIX" ] || [ -e "$BUILD" ]; then
  say "incomplete cache at $PREFIX (interrupted run?): rebuilding"
fi
rm -rf "$PREFIX" "$BUILD"
mkdir -p "$PREFIX/include" "$PREFIX/lib" "$PREFIX/logs" "$BUILD" "$SOURCES"
key_text > "$PREFIX/key.txt"
LOGS=$PREFIX/logs
T0=$(date +%s)
# No path of this machine's cache may reach the libraries (assert texts, debug line tables): the
# module's release must come out byte for byte the same wherever the cache lives.
CFLAGS_COMMON="$CFLAGS_COMMON $(prefix_maps)"

# Runs a step with its output in a log; on failure shows the tail and names the step.
step() {
  local name=$1; shift
  local t=$(date +%s)
  say "[$name] ..."
  if ! "$@" >"$LOGS/$name.log" 2>&1; then
    tail -30 "$LOGS/$name.log" >&2
    die "step '$name' failed (full log: $LOGS/$name.log)"
  fi
  say "[$name] done in $(( $(date +%s) - t )) s"
}

# Unpacked source tree of package $1 at the keyed version (apt-get source applies Debian's patches).
fetch() {
  local p=$1 v=${VER[$1]} dir
  dir=$SOURCES/$p-${v//[:~]/_}
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -q -o APT::Sandbox::User=root "$p=$v") ||
      { rm -rf "$dir"; return 1; }
    touch "$dir/.unpacked"
  fi
  local tree
  tree=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1)
  [ -n "$tree" ] || return 1
  ln -sfn "$tree" "$BUILD/src-$p"
}

# Compiles C files into one static library: ar_lib <name> <cflags...> -- <files...>
# Each compile runs in the object folder, which the prefix maps name (its debug information records
# the folder it ran in).
ar_lib() {
  local name=$1; shift
  local flags=() objdir=$BUILD/obj-$name
  while [ "$1" != -- ]; do flags+=("$1"); shift; done; shift
  mkdir -p "$objdir"
  printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c \
    'f="$1"; shift; o="$0/$(basename "${f%.c}").o"; cd "$0"; echo "CC $f"; exec "$@" -c "$f" -o "$o"' \
    "$objdir" {} $CC $CFLAGS_COMMON "${flags[@]}"
  rm -f "$PREFIX/lib/lib$name.a"
  $AR rcs "$PREFIX/lib/lib$name.a" "$objdir"/*.o
}

# utfcpp's headers (Assimp's UTF-8 conversions; Debian strips its bundled copy). When the mirror
# lacks the source files, Debian's libutfcpp-dev of the same source version holds them unchanged.
fetch_utfcpp() {
  local v=${VER[utfcpp]} dir
  if fetch utfcpp; then
    ln -sfn "$(readlink -f "$BUILD/src-utfcpp")/source" "$BUILD/inc-utfcpp"
    return 0
  fi
  say "utfcpp $v: source files not on the mirror; taking the headers from libutfcpp-dev $v"
  dir=$SOURCES/libutfcpp-dev-${v//[:~]/_}
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get download -q -o APT::Sandbox::User=root "libutfcpp-dev=$v" &&
      [ "$(dpkg-deb -f ./*.deb Source)" = utfcpp ] && dpkg-deb -x ./*.deb root) ||
      { rm -rf "$dir"; return 1; }
    touch "$dir/.unpacked"
  fi
  ln -sfn "$dir/root/usr/include/utf8cpp" "$BUILD/inc-utfcpp"
}

for p in "${SRC_PKGS[@]}"; do
  if [ "$p" = utfcpp ]; then step fetch-utfcpp fetch_utfcpp; else step "fetch-$p" fetch "$p"; fi
done

# LZO: the full library (every LZO1X compressor and the safe decompressor).
build_lzo() {
  local s=$BUILD/src-lzo2
  ar_lib lzo2 -I"$s/include" -I"$s" -- "$s"/src/*.c
  cp -r "$s/include/lzo" "$PREFIX/include/"
}
step lzo build_lzo

# GLEW: the generated loader, static.
build_glew() {
  local s=$BUILD/src-glew
  ar_lib glew32s -DGLEW_STATIC -DGLEW_NO_GLU -I"$s/include" -- "$s/src/glew.c"
  mkdir -p "$PREFIX/include/GL"
  cp "$s"/include/GL/{glew.h,wglew.h} "$PREFIX/include/GL/"
}
step glew build_glew

# minizip: zip and unzip over the stdio and Win32 file APIs; headers under minizip/ as Debian has them.
build_minizip() {
  local s=$BUILD/src-minizip
  ar_lib minizip -I"$MINGW_ROOT/include" -I"$s" -- "$s"/{ioapi,unzip,zip,mztools,iowin32}.c
  mkdir -p "$PREFIX/include/minizip"
  cp "$s"/{ioapi,unzip,zip,mztools,iowin32,crypt}.h "$PREFIX/include/minizip/"
}
step minizip build_minizip

# libpng: png.h, pngconf.h and pnglibconf.h at the top of include/ (as Debian installs them).
build_png() {
  local s=$BUILD/src-libpng1.6 conf=$BUILD/png-conf f files=()
  mkdir -p "$conf"
  cp "$s/scripts/pnglibconf.h.prebuilt" "$conf/pnglibconf.h"
  for f in "${PNG_SRCS[@]}"; do files+=("$s/$f.c"); done
  ar_lib png16 -I"$conf" -I"$s" -I"$MINGW_ROOT/include" -- "${files[@]}"
  cp "$s/png.h" "$s/pngconf.h" "$conf/pnglibconf.h" "$PREFIX/include/"
}
step libpng build_png

TOOLCHAIN=$BUILD/toolchain.cmake
cat >"$TOOLCHAIN" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $TRIPLE-windres)
set(CMAKE_FIND_ROOT_PATH $MINGW_ROOT)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
# Texts that a library's configure step writes into its generated headers, and that end up as
# strings in the binaries, must not name this machine's folders or the day of the build either:
# OpenCV's build information and data search paths, libjpeg-turbo's build date. (#include lines
# keep their real paths: the compiler needs them.)
fix_generated() {
  local b=$1
  { grep -rlZ --include='*.h' --include='*.hpp' --include='*.inc' -e "$ROOT" -e '^#define BUILD ' "$b" || true; } |
    xargs -0r sed -i -e "/^#include/!{s|$BUILD|/zax-deps/build|g; s|$SOURCES|/zax-deps/src|g; s|$PREFIX|/zax-deps|g}" \
      -e 's|^#define BUILD  *"[0-9]*"|#define BUILD "debian"|'
}

LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# libjpeg-turbo: only its static libjpeg (its programs are not built); headers at the top of
# include/ as Debian installs them.
build_jpeg() {
  local s=$BUILD/src-libjpeg-turbo b=$BUILD/jpeg
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$CFLAGS_COMMON" "${LAUNCHER[@]}" "${JPEG_OPTS[@]}"
  fix_generated "$b"
  cmake --build "$b" -j "$JOBS" --target jpeg-static
  cp "$b/libjpeg.a" "$PREFIX/lib/"
  cp "$s"/{jpeglib.h,jmorecfg.h,jerror.h} "$b/jconfig.h" "$PREFIX/include/"
}
step libjpeg build_jpeg

build_opencv() {
  local s=$BUILD/src-opencv b=$BUILD/opencv
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$CFLAGS_COMMON" -DCMAKE_CXX_FLAGS="$CFLAGS_COMMON" \
    -DPNG_LIBRARY:FILEPATH="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR:PATH="$PREFIX/include" \
    -DOPENCV_LIB_INSTALL_PATH=lib -DOPENCV_3P_LIB_INSTALL_PATH=lib \
    -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 -DOPENCV_INCLUDE_INSTALL_PATH=include/opencv4 \
    -DOPENCV_OTHER_INSTALL_PATH=share/opencv4 -DOPENCV_LICENSES_INSTALL_PATH=share/licenses/opencv4 \
    "${LAUNCHER[@]}" "${OPENCV_OPTS[@]}"
  fix_generated "$b"
  cmake --build "$b" -j "$JOBS"
  cmake --install "$b"
}
step opencv build_opencv

# Assimp over a hard-linked copy of its source, in which Debian's system-draco patch is reverted
# (the two files it touches are real copies, so the shared source stays as apt-get unpacked it).
# Its unzip is our minizip, found through a pkg-config file of this prefix only.
build_assimp() {
  local src s=$BUILD/assimp-src b=$BUILD/assimp pc=$BUILD/pkgconfig f
  local patched=(code/CMakeLists.txt cmake-modules/assimp-plain-config.cmake.in)
  src=$(readlink -f "$BUILD/src-assimp")
  cp -al "$src" "$s"
  for f in "${patched[@]}"; do cp --remove-destination "$src/$f" "$s/$f"; done
  patch -R -p1 -d "$s" <"$src/debian/patches/use-system-libdraco.patch"
  mkdir -p "$pc"
  cat >"$pc/minizip.pc" <<EOF
Name: minizip
Description: minizip cross-built for this prefix
Version: 1.1
Cflags: -I$PREFIX/include/minizip
Libs: -L$PREFIX/lib -lminizip
EOF
  PKG_CONFIG_LIBDIR=$pc PKG_CONFIG_PATH= \
  cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_C_FLAGS="$CFLAGS_COMMON" -DCMAKE_CXX_FLAGS="$CFLAGS_COMMON -I$BUILD/inc-utfcpp" \
    -DASSIMP_LIB_INSTALL_DIR=lib -DASSIMP_INCLUDE_INSTALL_DIR=include \
    "${LAUNCHER[@]}" "${ASSIMP_OPTS[@]}"
  fix_generated "$b"
  cmake --build "$b" -j "$JOBS"
  cmake --install "$b"
}
step assimp build_assimp

rm -rf "$BUILD"
echo "$KEY" > "$STAMP"
echo "$PREFIX" > "$ROOT/current"
say "built $PREFIX in $(( $(date +%s) - T0 )) s"
echo "$PREFIX"

# Sourced: the project's Wine settings and the one set-up of Wine, the X display and the Wine server
# that every script running Windows programs uses (test.sh, demo.sh, wine-run.sh, the benchmarks).
# One fixed prefix, created once, no debug chatter, no Mono/Gecko installers, no crash dialog (a
# crash prints a backtrace and exits).
#
#   zax_wine_session [--own-display]   prefix, display and Wine server for a whole run of programs,
#                                       all stopped when the shell exits
#   zax_wine_display                    prefix and display for one program (no server of its own)
: "${ZAX_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export WINEPREFIX="${ZAX_WINEPREFIX:-$ZAX_ROOT/build/wineprefix}"
export WINEARCH=win32
export WINEDEBUG="${ZAX_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

zax_wine_prefix_ready() {
  if [ -f "$WINEPREFIX/.zax-ready" ]; then return 0; fi
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.zax-ready" ]; then
      rm -rf "$WINEPREFIX"
      echo "wine: creating prefix $WINEPREFIX" >&2
      if ! DISPLAY= wineboot --init >/dev/null 2>&1; then
        echo "wine: wineboot failed for $WINEPREFIX" >&2; exit 1
      fi
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.zax-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# A private Xvfb for this shell. The server picks a free display number itself (-displayfd), so
# runs side by side never share or stop each other's. Sets DISPLAY and ZAX_XVFB_PID.
zax_start_xvfb() {
  local numberFile
  numberFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  ZAX_XVFB_PID=$!
  local n=""
  for _ in $(seq 100); do
    n=$(tr -dc '0-9' <"$numberFile")
    [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$ZAX_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numberFile"
  if [ -z "$n" ] || ! kill -0 "$ZAX_XVFB_PID" 2>/dev/null; then
    echo "xvfb: the server did not come up" >&2
    return 1
  fi
  export DISPLAY=":$n"
}

# One Wine server for a whole run of Wine programs. Each program otherwise starts the server, which
# leaves a few seconds after its last client; a program that connects just as it leaves fails with
# "recvmsg: Connection reset by peer". This one lingers 60 s after the last client, so it is gone
# soon after the run even if nobody stops it (zax_wine_server_stop stops it at once).
#
# The first program of a server starts Wine's own background processes (services, device hosts),
# and they inherit its standard output and error. Started by a test, they would hold the test's
# output pipe open for as long as the server lives, and ctest would wait on that pipe until the
# test's timeout. So a throwaway program with nowhere to write starts them first.
# The same holds for Wine's desktop process, which the first window of a server starts and which
# lives as long as windows do: a small program of ours with a hidden window starts it with nowhere
# to write and keeps it until the server is stopped.
zax_wine_server_start() {
  wineserver -p60 >/dev/null 2>&1 || true
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  local src="$ZAX_ROOT/scripts/wine_desktop_keeper.c" exe="$ZAX_ROOT/build/wine-desktop-keeper.exe"
  if [ ! -f "$exe" ] || [ "$src" -nt "$exe" ]; then
    mkdir -p "$ZAX_ROOT/build"
    i686-w64-mingw32-gcc -O2 -mwindows -o "$exe" "$src" >/dev/null 2>&1 ||
      { echo "wine: could not build $exe" >&2; return 0; }
  fi
  wine "$exe" </dev/null >/dev/null 2>&1 &
  disown $! 2>/dev/null || true
  local i p
  for i in $(seq 100); do
    for p in $(pgrep -f 'explorer.exe /desktop'); do
      if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
        return 0
      fi
    done
    sleep 0.1
  done
  echo "wine: the desktop process did not start" >&2
}
zax_wine_server_stop() {
  wineserver -k >/dev/null 2>&1 || true
}

# What the shell stops when it exits: the Wine server if this shell started it, the Xvfb if it did,
# and the slots' sessions it started.
ZAX_WINE_SERVER_OURS=
ZAX_WINE_SLOTS_OURS=()
zax_wine_cleanup() {
  [ -n "$ZAX_WINE_SERVER_OURS" ] && zax_wine_server_stop
  if [ -n "${ZAX_XVFB_PID:-}" ]; then
    kill "$ZAX_XVFB_PID" 2>/dev/null && wait "$ZAX_XVFB_PID" 2>/dev/null
  fi
  local slot
  for slot in "${ZAX_WINE_SLOTS_OURS[@]}"; do zax_wine_slot_stop "$slot"; done
  return 0
}

# Slots: whole sessions side by side, each a prefix, an Xvfb and a Wine server of its own. Keys
# sent with SendInput reach every program of one Wine server, and a test that reads the screen back
# must not see another test's window, so the tests that send keys or read their window take a slot
# (ctest's resource "wine", one slot each) instead of waiting for one another. A slot's prefix is a
# copy of the project's prefix; its folder holds the slot's display and Xvfb process.
ZAX_WINE_SLOTS_DIR="$ZAX_ROOT/build/wine-slots"
ZAX_WINE_BASE_PREFIX="$WINEPREFIX"

# zax_wine_slots_start N: N slots, started and stopped with this shell; writes ctest's resource file
# naming them to $ZAX_WINE_SLOTS_FILE.
zax_wine_slots_start() {
  local count=$1 i ids=()
  zax_wine_prefix_ready || return 1
  mkdir -p "$ZAX_WINE_SLOTS_DIR"
  trap zax_wine_cleanup EXIT
  for ((i = 0; i < count; i++)); do
    zax_wine_slot_start "$i" || return 1
    ZAX_WINE_SLOTS_OURS+=("$i")
    ids+=("{\"id\": \"$i\", \"slots\": 1}")
  done
  ZAX_WINE_SLOTS_FILE=$ZAX_WINE_SLOTS_DIR/resources.json
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"wine": [%s]}]}\n' "${ids[*]}" >"$ZAX_WINE_SLOTS_FILE"
  export ZAX_WINE_SLOTS_FILE
}

zax_wine_slot_start() (
  local dir="$ZAX_WINE_SLOTS_DIR/$1"
  export WINEPREFIX="$dir/prefix"
  mkdir -p "$dir"
  # A copy made from another state of the project's prefix is made again.
  if [ ! -f "$WINEPREFIX/.zax-ready" ] || [ "$ZAX_WINE_BASE_PREFIX/.zax-ready" -nt "$WINEPREFIX/.zax-ready" ]; then
    # Hard links (a prefix is near 600 MB, nearly all of it Wine's own DLLs, which nothing writes);
    # the registry files and the update stamp, which Wine writes, are copies.
    rm -rf "$WINEPREFIX"
    cp -al "$ZAX_WINE_BASE_PREFIX" "$WINEPREFIX" &&
      (cd "$ZAX_WINE_BASE_PREFIX" && for f in *.reg .update-timestamp; do
        [ -f "$f" ] && cp --remove-destination "$f" "$WINEPREFIX/$f"; done; true) ||
      { echo "wine: could not copy the prefix for slot $1" >&2; exit 1; }
    rm -f "$WINEPREFIX/.zax-ready" && touch "$WINEPREFIX/.zax-ready"
  fi
  zax_wine_slot_stop "$1"
  unset DISPLAY ZAX_XVFB_PID
  zax_start_xvfb || exit 1
  echo "$DISPLAY" >"$dir/display"
  echo "$ZAX_XVFB_PID" >"$dir/xvfb.pid"
  zax_wine_server_start
)

zax_wine_slot_stop() {
  local dir="$ZAX_WINE_SLOTS_DIR/$1"
  [ -d "$dir/prefix" ] && WINEPREFIX="$dir/prefix" wineserver -k >/dev/null 2>&1
  if [ -f "$dir/xvfb.pid" ]; then
    local pid
    pid=$(cat "$dir/xvfb.pid")
    # Only the slot's own server: a pid left by an earlier run may name another program by now.
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && kill "$pid" 2>/dev/null
    rm -f "$dir/xvfb.pid" "$dir/display"
  fi
  return 0
}

# The slot ctest gave this test (CTEST_RESOURCE_GROUP_0_WINE="id:N,slots:1"), if any: its prefix and
# display. A slot that is not running is an error: the test would share another's keys.
zax_wine_use_slot() {
  local group=${CTEST_RESOURCE_GROUP_0_WINE:-} slot
  [ -n "$group" ] || return 0
  slot=${group#id:}
  slot=${slot%%,*}
  local dir="$ZAX_WINE_SLOTS_DIR/$slot"
  if [ ! -f "$dir/display" ] || ! kill -0 "$(cat "$dir/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
    echo "wine: slot $slot is not running (start the slots with zax_wine_slots_start)" >&2
    return 1
  fi
  export WINEPREFIX="$dir/prefix" DISPLAY
  DISPLAY=$(cat "$dir/display")
}

# The prefix, and a display: the caller's DISPLAY if it has one, else a private Xvfb.
zax_wine_display() {
  zax_wine_prefix_ready || return 1
  if [ -z "${DISPLAY:-}" ]; then
    trap zax_wine_cleanup EXIT
    zax_start_xvfb || return 1
  fi
}

# The prefix, a display (a private Xvfb always with --own-display, so nothing the caller has on its
# screen covers the windows that tests read back), and one Wine server for the whole run.
zax_wine_session() {
  trap zax_wine_cleanup EXIT
  if [ "${1:-}" = --own-display ]; then unset DISPLAY; fi
  zax_wine_display || return 1
  zax_wine_server_start
  ZAX_WINE_SERVER_OURS=1
}

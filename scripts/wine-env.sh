# Sourced: the project's Wine settings. One fixed prefix, created once, no debug chatter,
# no Mono/Gecko installers, no crash dialog (a crash prints a backtrace and exits).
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

# Sourced: starts a private Xvfb for this shell and stops it when the shell exits. The server picks
# a free display number itself (-displayfd), so runs side by side never share or stop each other's.
zax_start_xvfb() {
  local numberFile
  numberFile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  ZAX_XVFB_PID=$!
  trap 'kill $ZAX_XVFB_PID 2>/dev/null || true' EXIT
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

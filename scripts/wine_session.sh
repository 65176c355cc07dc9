# Sourced by the scripts that run Windows programs under Wine. Wine wants a
# display for its first start even for console programs: a private Xvfb, then one
# wineserver for the prefix, started before anything else of the prefix runs and
# kept running until the end. A server that only lives while it has clients ends
# in the gaps between two programs, and a program started as it ends can die at
# once without a word; one left from an earlier run, or the one wineboot starts,
# would keep a persistent one from starting at all. Its output goes away (CTest
# would wait on a pipe it holds).
#
# The display gets a resource database, as a desktop session's display has one:
# without any, Xlib looks for the files of one again at every font Wine selects
# to draw text (thousands of failed opens while a window shows its progress).
#
#   wine_session_start PREFIX   exports WINEPREFIX, WINEDEBUG, DISPLAY and
#                               XENVIRONMENT; makes the prefix when it is new
#   wine_session_end            ends the server and the display (call it on exit)

wine_session_server=
wine_session_display=

wine_session_start() {
  export WINEPREFIX=$1 WINEDEBUG=-all
  local display=:$((90 + RANDOM % 400))
  Xvfb "$display" -nolisten tcp >/dev/null 2>&1 &
  wine_session_display=$!
  export DISPLAY=$display
  mkdir -p "$WINEPREFIX"
  printf 'Xft.antialias: 1\n' >"$WINEPREFIX/x-resources"
  export XENVIRONMENT=$WINEPREFIX/x-resources
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  wineserver --foreground --persistent >/dev/null 2>&1 </dev/null &
  wine_session_server=$!
  sleep 1
  if ! kill -0 "$wine_session_server" 2>/dev/null; then
    echo "the wineserver for $WINEPREFIX did not stay up" >&2
    return 1
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 </dev/null
  fi
}

wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$wine_session_server" ] && wait "$wine_session_server" 2>/dev/null
  [ -n "$wine_session_display" ] && kill "$wine_session_display" 2>/dev/null
  return 0
}

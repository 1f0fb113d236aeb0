#!/usr/bin/env bash
# Runs one test program on a private X server (Xvfb picks a free display
# itself, so several of these run side by side) and ends the server after.
# Its screen is 1920 x 1200 unless CANTAVO_XVFB_SCREEN gives another (WIDTHxHEIGHTxDEPTH).
set -euo pipefail
tmp=$(mktemp -d)
cleanup() {
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 9 -screen 0 "${CANTAVO_XVFB_SCREEN:-1920x1200x24}" -nolisten tcp -noreset 9>"$tmp/display" 2>"$tmp/xvfb.log" &
server=$!
for _ in $(seq 1 200); do
  [ -s "$tmp/display" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$tmp/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
export QT_QPA_PLATFORM=xcb
# Without a session bus named, libdbus would start one through X (it forks a helper from
# its own thread, which under AddressSanitizer can hang in the child): name one that is
# not there. A test that wants a bus starts its own and names it.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$tmp/no-session-bus}"
# libxkbcommon-x11 hands strndup buffers that are not NUL-terminated, which
# strndup allows; ASan's strict string checks would report that as a read past them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0"
"$@"

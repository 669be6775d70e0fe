#!/usr/bin/env bash
# Runs a command on a virtual X server of its own, and stops the server when the command ends.
#   xvfb_run.sh COMMAND [ARG...]
# The server picks its display itself (-displayfd): it takes the first number it can lock and
# bind, and writes it once it accepts connections. Choosing the number here instead (as
# `xvfb-run -a` does, by the first one without a lock file) races with a server of another
# check that is still shutting down. The command runs only once the display answers.
# KARV_XVFB_SCREEN sets the screen (default 1280x800x24).
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: xvfb_run.sh COMMAND [ARG...]" >&2
  exit 2
fi

dir=$(mktemp -d -t karv-xvfb-XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "xvfb_run: $*" >&2
  cat "$dir/log" >&2 2>/dev/null || true
  exit 1
}

Xvfb -displayfd 3 -screen 0 "${KARV_XVFB_SCREEN:-1280x800x24}" -nolisten tcp \
  3>"$dir/display" >"$dir/log" 2>&1 &
xvfb_pid=$!

# The number, written whole with its line end once the server is ready (up to 30 s on a
# loaded machine).
number=""
for _ in $(seq 300); do
  if read -r number <"$dir/display" && [ -n "$number" ]; then break; fi
  number=""
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended before it chose a display"
  sleep 0.1
done
[ -n "$number" ] || fail "Xvfb chose no display within 30 s"

# And the display answers a client before the command starts.
answered=""
for _ in $(seq 100); do
  if xdpyinfo -display ":$number" >/dev/null 2>&1; then answered=yes; break; fi
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb on :$number ended before it answered"
  sleep 0.1
done
[ -n "$answered" ] || fail "the display :$number did not answer within 10 s"

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"

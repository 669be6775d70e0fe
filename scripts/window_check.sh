#!/usr/bin/env bash
# The window checks of the Windows build, under Wine on a virtual X display (Xvfb): Wine's
# Direct2D needs an X display, which the ordinary Windows test runner does not give.
#
#   scripts/window_check.sh [BUILD_DIR]        (default build-win)
#
# 1. The tests labelled "display" (the painter drawing into memory, the window's loop), with
#    KARV_REQUIRE_DISPLAY=1 so that they fail rather than skip when nothing can be drawn.
# 2. The window smoke program: opens the window, waits for its first frame (up to 60 s: Wine
#    and Mesa may take long to the first pixels on a loaded machine), keeps a screenshot in
#    BUILD_DIR/artifacts/window-smoke.png, presses ctrl-q and expects status 0.
# 3. karv.exe gui against the simulated host (scripts/window_check_karv.sh: the Windows builds of
#    wsl.exe, netsh.exe, ... in the prefix's system folder, where karv.exe takes Windows' own
#    programs from, and usbipd.exe on PATH), with three registered distributions: the window
#    titled "karv 0.3.0" draws, the Machines page shows a row for each (screenshot in
#    BUILD_DIR/artifacts/karv-gui.png), a click on the Network tab reads the port forwards and
#    makes that tab the active one (karv-gui-network.png), a click on the USB tab shows its
#    devices (karv-gui-usb.png), and ctrl-q ends the program with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
artifacts="$build/artifacts"
mkdir -p "$artifacts"
jobs=${KARV_JOBS:-$(nproc)}

# An X server of its own, which picks a free display itself (scripts/xvfb_run.sh).
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 bash scripts/xvfb_run.sh bash scripts/window_check.sh "$build"
fi
export KARV_WINE_DISPLAY="$DISPLAY"
export KARV_REQUIRE_DISPLAY=1

smoke_pid=""
cleanup() {
  if [ -n "$smoke_pid" ]; then kill "$smoke_pid" 2>/dev/null || true; fi
  bash scripts/wine.sh "$build" down
}
trap cleanup EXIT

bash scripts/wine.sh "$build" up

echo "== display tests"
ctest --test-dir "$build" -L display --output-on-failure -j "$jobs"

echo "== window smoke"
title="karv window check"
log="$artifacts/window-smoke.log"
bash scripts/wine.sh "$build" run "$build/tests/win32/karv-window-smoke.exe" >"$log" 2>&1 &
smoke_pid=$!

# The first frame: the program says so, and the header's colour is on the screen. (grep reads
# the whole histogram: with -q it would stop at the match, and convert, still writing, would end
# on SIGPIPE and fail the pipeline under pipefail.)
shot="$artifacts/window-smoke.png"
drawn=""
for _ in $(seq 120); do
  if grep -q painted "$log" && import -window root "$shot" 2>/dev/null &&
    convert "$shot" -format %c histogram:info:- | grep -i '#18181B' >/dev/null; then
    drawn=yes
    break
  fi
  if ! kill -0 "$smoke_pid" 2>/dev/null; then break; fi
  sleep 0.5
done
if [ -z "$drawn" ]; then
  echo "window_check: the window drew nothing within 60 s" >&2
  cat "$log" >&2
  exit 1
fi
echo "screenshot: $shot"

window=$(xdotool search --name "$title" | sed -n 1p)
if [ -z "$window" ]; then
  echo "window_check: no window titled \"$title\"" >&2
  exit 1
fi
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+q

status=""
for _ in $(seq 60); do
  if ! kill -0 "$smoke_pid" 2>/dev/null; then
    status=0
    wait "$smoke_pid" || status=$?
    break
  fi
  sleep 0.5
done
smoke_pid_done=$smoke_pid
smoke_pid=""
if [ -z "$status" ]; then
  smoke_pid=$smoke_pid_done
  echo "window_check: ctrl-q did not end the window program within 30 s" >&2
  cat "$log" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "window_check: the window program ended with status $status" >&2
  cat "$log" >&2
  exit 1
fi
grep -q '^key ctrl-q' "$log" || {
  echo "window_check: ctrl-q did not reach the window as \"ctrl-q\"" >&2
  exit 1
}
echo "== karv.exe gui"
bash scripts/window_check_karv.sh "$build"
echo "== window checks passed"

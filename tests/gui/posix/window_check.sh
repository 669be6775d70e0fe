#!/usr/bin/env bash
# Opens the sample window under a virtual X server: the window shows at 980 × 660, a screenshot
# is kept, the dialog is painted where the layout put it, clicks reach the buttons and the tab,
# and "ctrl-q" ends the program with status 0.
#   window_check.sh SMOKE_PROGRAM ARTIFACT_FOLDER
set -euo pipefail
smoke=$1
artifacts=$2
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 bash "$(dirname "$0")/../../../scripts/xvfb_run.sh" bash "$0" "$@"
fi
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "window check: $*" >&2
  cat "$work/out" "$work/err" >&2 || true
  exit 1
}

"$smoke" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do
  grep -q '^ready' "$work/out" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its first frame"
  sleep 0.1
done
grep -q '^ready' "$work/out" || fail "no first frame within 10 s"

wid=$(xdotool search --name '^karv smoke$' | head -1)
[ -n "$wid" ] || fail "no window titled \"karv smoke\""
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "980x660" ] || fail "window is $geometry, not 980x660"

import -window root "$artifacts/gui-smoke.png"
import -window "$wid" "$work/window.png"
pixel() { convert "$work/window.png" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" -crop "1x1+$1+$2" info:; }
read -r _ _ bx by bw bh < <(grep '^at modal-box' "$work/out")
# Inside the dialog box just below its top border: white. The log panel under the dimming
# layer: dark. The header under the layer: grey, dimmed from rgb(244, 244, 245).
[ "$(pixel "$bx" $((by - bh / 2 + 4)))" = "255,255,255" ] || fail "dialog box not white"
IFS=, read -r r _ _ <<<"$(pixel 900 600)"
[ "$r" -lt 40 ] || fail "log panel not dark (red $r)"
IFS=, read -r r _ _ <<<"$(pixel 500 5)"
[ "$r" -gt 140 ] && [ "$r" -lt 175 ] || fail "header not dimmed by the dialog layer (red $r)"

click() {
  read -r _ _ x y _ _ < <(grep "^at $1 " "$work/out")
  xdotool mousemove --window "$wid" "$x" "$y" click 1
}
click modal-ok
for _ in $(seq 50); do grep -q '^clicked modal-ok' "$work/out" && break; sleep 0.1; done
grep -q '^clicked modal-ok' "$work/out" || fail "the click on modal-ok did not arrive"
click Network
for _ in $(seq 50); do grep -q '^clicked Network' "$work/out" && break; sleep 0.1; done
grep -q '^clicked Network' "$work/out" || fail "the click on the Network tab did not arrive"

xdotool key --window "$wid" ctrl+q 2>/dev/null || true
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "ctrl-q ended the program with status $status"
echo "window check passed; screenshot in $artifacts/gui-smoke.png"

#!/usr/bin/env bash
# Opens `karv gui` under a virtual X server against the simulated Windows host and checks what
# a user sees: a 980 × 660 window titled "karv 0.3.0" with the header, the six tabs, the log
# panel and the status bar; a click on the Network tab reads that page (the simulated netsh.exe
# is asked); "ctrl-n" opens the new-machine dialog; "ctrl-q" ends the program with status 0.
# Screenshots are kept in ARTEFACTS (default build/artefacts). Installs nothing: xvfb, xdotool
# and imagemagick come from scripts/deps.sh.
#   gui_check.sh [BUILD_DIR] [ARTEFACTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
artefacts=$(realpath -m "${2:-$build/artefacts}")
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$build" "$artefacts"
fi
mkdir -p "$artefacts"

root=$(mktemp -d -t karv-gui-check-XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "gui check: $*" >&2
  echo "--- karv gui standard output and error:" >&2
  cat "$root/out" "$root/err" >&2 2>/dev/null || true
  exit 1
}

# The simulated host, as the tests set it up: its tools first on PATH, its state in $root.
export KARV_FAKE_STATE="$root/state" USERPROFILE="$root/profile" APPDATA="$root/appdata"
export XDG_STATE_HOME="$root/host" TMPDIR="$root/tmp" TMP="$root/tmp" TEMP="$root/tmp"
export PATH="$build/fakebin:$build/fakebin-wt:$PATH"
mkdir -p "$KARV_FAKE_STATE" "$USERPROFILE" "$APPDATA/karv" "$XDG_STATE_HOME" "$TMPDIR"
echo tar >"$root/rootfs.tar"
wsl.exe --import dev "$APPDATA/karv/dev" "$root/rootfs.tar" --version 2 >/dev/null
calls="$KARV_FAKE_STATE/calls.log"
: >"$calls"

# waits up to 10 s for a shell condition
wait_for() {
  for _ in $(seq 100); do
    if eval "$1"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "karv gui ended early ($2)"
    sleep 0.1
  done
  fail "$2"
}

"$build/karv" gui >"$root/out" 2>"$root/err" &
pid=$!
wait_for '[ -n "$(xdotool search --onlyvisible --name "^karv 0\.3\.0$" 2>/dev/null | head -1)" ]' \
  'no window titled "karv 0.3.0" within 10 s'
wid=$(xdotool search --onlyvisible --name '^karv 0\.3\.0$' | head -1)
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "980x660" ] || fail "the window is $geometry, not 980x660"
# The first machine list was read, and the pump has had time to show it.
wait_for 'grep -q "\"wsl.exe\"" "$calls"' "the first machine list was never read"
sleep 0.5

import -window "$wid" "$artefacts/window.png"
pixel() {
  convert "$1" -format "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]" \
    -crop "1x1+$2+$3" info:
}
# Header bar and tab strip in the frame grey, the active Machines tab and the page area white,
# the log panel dark, the status bar grey at the bottom.
[ "$(pixel "$artefacts/window.png" 600 8)" = "244,244,245" ] || fail "no grey header bar"
[ "$(pixel "$artefacts/window.png" 600 45)" = "244,244,245" ] || fail "no grey tab strip"
[ "$(pixel "$artefacts/window.png" 20 50)" = "255,255,255" ] || fail "the Machines tab is not active"
[ "$(pixel "$artefacts/window.png" 500 300)" = "255,255,255" ] || fail "no white page area"
[ "$(pixel "$artefacts/window.png" 500 560)" = "28,28,31" ] || fail "no dark log panel"
[ "$(pixel "$artefacts/window.png" 900 652)" = "244,244,245" ] || fail "no grey status bar"
# Six tabs: six separate runs of text in the tab strip's row of labels.
tabs=$(convert "$artefacts/window.png" -crop 980x1+0+55 -threshold 60% -negate txt:- |
  awk -F'[,:]' 'NR > 1 { dark = ($0 ~ /white/); if (dark && !last && $1 - end > 12) n++; if (dark) end = $1; last = dark } END { print n }')
[ "$tabs" = "6" ] || fail "$tabs tab labels in the tab strip, not 6"

# A click on the Network tab (the second tab, right of "Machines") reads the forwards.
xdotool mousemove --window "$wid" 140 55 click 1
wait_for 'grep -q "\"netsh.exe\"" "$calls"' "the click on the Network tab read no forwards"
sleep 0.3
import -window "$wid" "$root/network.png"
[ "$(pixel "$root/network.png" 20 50)" = "244,244,245" ] || fail "Machines is still the active tab"

xdotool key --window "$wid" ctrl+n 2>/dev/null
sleep 0.4
import -window "$wid" "$artefacts/window-dialog.png"
[ "$(pixel "$artefacts/window-dialog.png" 490 280)" = "255,255,255" ] || fail "ctrl-n opened no dialog"
IFS=, read -r r _ _ <<<"$(pixel "$artefacts/window-dialog.png" 600 8)"
[ "$r" -gt 140 ] && [ "$r" -lt 175 ] || fail "the header is not dimmed under the dialog (red $r)"

xdotool key --window "$wid" ctrl+q 2>/dev/null || true
status=0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "ctrl-q did not end the program within 5 s"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "ctrl-q ended the program with status $status"
echo "gui check passed; screenshots in $artefacts (window.png, window-dialog.png)"

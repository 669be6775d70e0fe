#!/usr/bin/env bash
# karv.exe gui under Wine on the X display of scripts/window_check.sh (which exports
# KARV_WINE_DISPLAY and DISPLAY and has the display prefix up), against the simulated host: the
# Windows builds of wsl.exe, netsh.exe, ... that scripts/wine.sh puts in the prefix's system
# folder, where karv.exe takes Windows' own programs from, and usbipd.exe in BUILD_DIR/fakebin,
# put on PATH. Checks what a user sees:
#   - a 980 × 660 window titled "karv 0.3.0" draws (up to 60 s: Wine and Mesa may take long to
#     the first pixels on a loaded machine);
#   - the Machines page shows one row for each of the three registered distributions
#     (screenshot kept in BUILD_DIR/artifacts/karv-gui.png);
#   - a click on the Network tab reads the port forwards (the simulated netsh.exe is asked) and
#     makes that tab the active one (karv-gui-network.png);
#   - a click on the USB tab shows a row for each of three devices, one named in Cyrillic, Greek
#     and Japanese (karv-gui-usb.png);
#   - ctrl-q ends the program with status 0.
#
#   scripts/window_check_karv.sh [BUILD_DIR]        (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
artifacts="$build/artifacts"
mkdir -p "$artifacts"
if [ -z "${KARV_WINE_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  echo "window_check_karv: run from scripts/window_check.sh (no X display given)" >&2
  exit 2
fi

root=$(mktemp -d -t karv-window-check-XXXXXX)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
fail() {
  echo "window_check_karv: $*" >&2
  echo "--- karv.exe gui standard output and error:" >&2
  cat "$root/out" "$root/err" >&2 2>/dev/null || true
  exit 1
}

# A Linux path as Wine names it (drive Z: is the Linux root).
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}
wine_run() {
  bash scripts/wine.sh "$build" run "$@" </dev/null
}

# The simulated host's state, as the tests' FakeHost sets it up. Wine sets the profile, data and
# temporary folders of a program it starts from the prefix, whatever the Linux environment says,
# so karv.exe is started through cmd, which sets them first.
state="$root/state"
mkdir -p "$state" "$root/profile" "$root/appdata/karv" "$root/tmp"
export KARV_FAKE_STATE
KARV_FAKE_STATE=$(windows_path "$state")
calls="$state/calls.log"

# WSL's records live in the prefix's registry, which outlives a run: start from none, so that a
# record left by an earlier run that stopped half way does not stand for one of these names.
wine_run reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Lxss' /f >/dev/null 2>&1 || true
echo tar >"$root/rootfs.tar"
register() { # NAME FOLDER
  wine_run "$build/fakebin/wsl.exe" --import "$1" "$(windows_path "$2")" \
    "$(windows_path "$root/rootfs.tar")" --version 2 >/dev/null 2>&1 ||
    fail "the simulated wsl.exe could not register $1"
}
register dev "$root/appdata/karv/dev"
register web "$root/appdata/karv/web"
register legacy "$root/elsewhere/legacy"
machines=3
: >"$calls"

set_env="set APPDATA=$(windows_path "$root/appdata")&& set USERPROFILE=$(windows_path "$root/profile")"
set_env+="&& set TMP=$(windows_path "$root/tmp")&& set TEMP=$(windows_path "$root/tmp")"
set_env+="&& set PATH=$(windows_path "$(realpath "$build")/fakebin");%PATH%"
bash scripts/wine.sh "$build" run cmd /c "$set_env&& $(windows_path "$(realpath "$build")/karv.exe") gui" \
  </dev/null >"$root/out" 2>"$root/err" &
pid=$!

# polls a shell condition every half second for up to 60 s
wait_for() { # CONDITION WHAT-FAILED
  for _ in $(seq 120); do
    if eval "$1"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || fail "karv.exe gui ended early ($2)"
    sleep 0.5
  done
  fail "$2"
}
pixel() { # IMAGE X Y -> r,g,b
  convert "$1" -format "%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]" \
    -crop "1x1+$2+$3" info:
}
# The runs of dark pixels (text) along one line of an image: "-column" gives the first x of each
# run in a row; "-row" counts the bands of rows holding text in a rectangle. Runs closer than
# GAP pixels are one (the letters of a word, the words of a label).
dark_runs() { # IMAGE -column Y GAP | IMAGE -row X Y W H GAP
  local image=$1 mode=$2 crop gap
  if [ "$mode" = -column ]; then
    crop="$(identify -format %w "$image")x1+0+$3" gap=$4
  else
    crop="$5x$6+$3+$4" gap=$7
  fi
  convert "$image" -crop "$crop" +repage -threshold 60% -negate \
    $([ "$mode" = -row ] && echo "-scale 1x$6!") txt:- |
    awk -F'[,: ]+' -v mode="$mode" -v gap="$gap" '
      NR > 1 {
        at = (mode == "-column") ? $1 : $2
        dark = ($0 !~ /#000000|gray\(0\)|black/)
        if (dark && (end == "" || at - end > gap)) starts = starts (starts == "" ? "" : " ") at
        if (dark) end = at
      }
      END { print starts }'
}

title='^karv 0\.3\.0$'
wait_for '[ -n "$(xdotool search --name "$title" 2>/dev/null | sed -n 1p)" ]' \
  'no window titled "karv 0.3.0" within 60 s'
wid=$(xdotool search --name "$title" | sed -n 1p)
geometry=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "980x660" ] || fail "the window is $geometry, not 980x660"

# Drawn: the header bar's grey at its top and the log panel's dark grey near the bottom (Wine's
# Direct2D loses a frame drawn before the window shows, and the first pixels may be slow).
shot="$artifacts/karv-gui.png"
drawn() {
  import -window "$wid" "$shot" 2>/dev/null &&
    [ "$(pixel "$shot" 600 8)" = "244,244,245" ] && [ "$(pixel "$shot" 500 560)" = "28,28,31" ]
}
wait_for drawn "the window drew no frame within 60 s"

# The machine list: a band of text for the table's header and one for each row in the Name
# column, below the page's two rows of buttons. The empty page shows one line of text there.
wait_for 'grep -q "\"--list\",\"--verbose\"" "$calls"' "the machine list was never read"
rows_drawn() {
  import -window "$wid" "$shot" 2>/dev/null &&
    bands=$(dark_runs "$shot" -row 8 150 130 300 2 | wc -w) && [ "$bands" -eq $((machines + 1)) ]
}
bands=0
wait_for rows_drawn "the Machines page drew no row for each of the $machines machines"
echo "screenshot: $shot"

# The Network tab: the second label in the tab strip's row of text (the frame's fixed header
# and tab strip put it at y = 55 at the default text size).
tabs=($(dark_runs "$shot" -column 55 12))
[ ${#tabs[@]} -eq 6 ] || fail "${#tabs[@]} tab labels in the tab strip, not 6"
[ "$(pixel "$shot" 20 50)" = "255,255,255" ] || fail "the Machines tab is not the active one"
xdotool mousemove --window "$wid" $((tabs[1] + 8)) 55 click 1 || fail "xdotool could not click"
wait_for 'grep -q "\"netsh.exe\"" "$calls"' "the click on the Network tab read no port forwards"
network="$artifacts/karv-gui-network.png"
switched() {
  import -window "$wid" "$network" 2>/dev/null &&
    [ "$(pixel "$network" 20 50)" = "244,244,245" ] &&
    [ "$(pixel "$network" $((tabs[1] - 4)) 50)" = "255,255,255" ]
}
wait_for switched "the click on the Network tab did not make it the active tab"

# The USB tab, with a device named in Cyrillic, Greek and Japanese: the page shows the header
# and a row for each of the three devices (screenshot karv-gui-usb.png: the name is drawn with
# DirectWrite's fallback faces, not as empty boxes).
cat >"$state/usbipd.json" <<'JSON'
{"devices": [
  {"busid": "1-4", "vid_pid": "0403:6001", "description": "USB Serial Converter",
   "guid": "a9e2b4c1-0000-0000-0000-000000000001", "client": null},
  {"busid": "2-1", "vid_pid": "0781:5581", "description": "SanDisk Ultra USB 3.0",
   "guid": "a9e2b4c1-0000-0000-0000-000000000002", "client": null},
  {"busid": "3-2", "vid_pid": "046d:c52b", "description": "Клавиатура Ελληνικά 日本語",
   "guid": null, "client": null}]}
JSON
xdotool mousemove --window "$wid" $((tabs[2] + 8)) 55 click 1 || fail "xdotool could not click"
wait_for 'grep -q "\"usbipd.exe\"" "$calls"' "the click on the USB tab read no devices"
usb="$artifacts/karv-gui-usb.png"
usb_rows() {
  import -window "$wid" "$usb" 2>/dev/null &&
    [ "$(pixel "$usb" $((tabs[2] - 4)) 50)" = "255,255,255" ] &&
    [ "$(dark_runs "$usb" -row 8 140 60 300 2 | wc -w)" -eq 4 ]
}
wait_for usb_rows "the USB page drew no row for each of the three devices"
echo "screenshot: $usb"

xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" ctrl+q 2>/dev/null || fail "xdotool could not press ctrl-q"
status=""
for _ in $(seq 60); do
  if ! kill -0 "$pid" 2>/dev/null; then
    status=0
    wait "$pid" || status=$?
    break
  fi
  sleep 0.5
done
[ -n "$status" ] || fail "ctrl-q did not end karv.exe gui within 30 s"
pid=""
[ "$status" -eq 0 ] || fail "ctrl-q ended karv.exe gui with status $status"
echo "karv.exe gui: the window drew $machines machines, the Network tab opened, the USB tab showed 3 devices, ctrl-q ended it"

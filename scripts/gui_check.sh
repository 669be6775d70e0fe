#!/usr/bin/env bash
# Opens `karv gui` under a virtual X server against the simulated Windows host and checks what
# a user sees: a 980 × 660 window titled "karv 0.3.0" with the header, the six tabs, the log
# panel and the status bar; a click on each tab shows that page with the rows the simulated host
# holds (four machines, two port forwards, three USB devices, two tasks, two mountable disks and
# a filled settings form), each kept as a screenshot page-<name>.png; "ctrl-n" opens the
# new-machine dialog; "ctrl-q" ends the program with status 0.
# Screenshots are kept in ARTEFACTS (default build/artefacts). Installs nothing: xvfb, x11-utils,
# xdotool, imagemagick and perl come from scripts/deps.sh. The X server is one of its own
# (scripts/xvfb_run.sh).
#   gui_check.sh [BUILD_DIR] [ARTEFACTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
artefacts=$(realpath -m "${2:-$build/artefacts}")
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 bash scripts/xvfb_run.sh bash scripts/gui_check.sh "$build" "$artefacts"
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

# Seeds the simulated host so that every page has rows: two running machines with their
# addresses and two stopped ones (one made elsewhere), two port forwards, three USB devices
# (attached, shared, not shared; the last one named in Cyrillic, Greek and Japanese, which the
# window draws from DejaVu and the CJK fallback face), two tasks of the program's folder, two
# mountable disks beside the boot disk, and the shared settings and the proxy filled in.
seed_host() {
  local rootfs="$root/rootfs.tar" state="$KARV_FAKE_STATE"
  echo tar >"$rootfs"
  for name in dev web build-server; do
    wsl.exe --import "$name" "$APPDATA/karv/$name" "$rootfs" --version 2 >/dev/null
  done
  wsl.exe --import legacy "$root/elsewhere/legacy" "$rootfs" --version 2 >/dev/null
  truncate -s 3G "$APPDATA/karv/dev/ext4.vhdx"
  truncate -s 1500M "$APPDATA/karv/web/ext4.vhdx"
  truncate -s 12G "$APPDATA/karv/build-server/ext4.vhdx"
  truncate -s 800M "$root/elsewhere/legacy/ext4.vhdx"
  perl -MJSON::PP -0777 -i -pe '
    my $list = decode_json($_);
    my %address = (dev => "172.20.1.2", web => "172.20.1.3");
    for my $d (@$list) {
      next unless $address{$d->{name}};
      $d->{state} = "Running";
      $d->{ipv4} = $address{$d->{name}};
    }
    $_ = encode_json($list);' "$state/distros.json"
  cat >"$state/netsh.json" <<'JSON'
{"portproxy": [
  {"listenaddress": "0.0.0.0", "listenport": "8080", "connectaddress": "172.20.1.2", "connectport": "80"},
  {"listenaddress": "127.0.0.1", "listenport": "5432", "connectaddress": "172.20.1.3", "connectport": "5432"}],
 "firewall": [
  {"name": "karv 8080", "dir": "in", "action": "allow", "protocol": "TCP", "localport": "8080"}]}
JSON
  cat >"$state/usbipd.json" <<'JSON'
{"devices": [
  {"busid": "1-4", "vid_pid": "0403:6001", "description": "USB Serial Converter",
   "guid": "a9e2b4c1-0000-0000-0000-000000000001", "client": "172.20.1.2"},
  {"busid": "2-1", "vid_pid": "0781:5581", "description": "SanDisk Ultra USB 3.0",
   "guid": "a9e2b4c1-0000-0000-0000-000000000002", "client": null},
  {"busid": "3-2", "vid_pid": "046d:c52b", "description": "Клавиатура Ελληνικά 日本語",
   "guid": null, "client": null}]}
JSON
  cat >"$state/disks.json" <<'JSON'
{"boot": 0, "disks": [
  {"DeviceID": "\\\\.\\PHYSICALDRIVE0", "Model": "Samsung SSD 980 PRO 1TB", "Size": 1000202273280,
   "Index": 0, "InterfaceType": "SCSI"},
  {"DeviceID": "\\\\.\\PHYSICALDRIVE1", "Model": "WDC WD20EZBX-00AYRA0", "Size": 2000398934016,
   "Index": 1, "InterfaceType": "SCSI"},
  {"DeviceID": "\\\\.\\PHYSICALDRIVE2", "Model": "SanDisk Extreme 55AE USB Device",
   "Size": 1000170586112, "Index": 2, "InterfaceType": "USB"}]}
JSON
  schtasks.exe /Create /TN '\karv\nightly-backup' /SC DAILY /ST 03:00 \
    /TR 'wsl.exe -d dev --cd ~ -- sh -lc "tar czf backup.tgz src"' >/dev/null
  schtasks.exe /Create /TN '\karv\apt-upgrade' /SC WEEKLY /ST 12:30 \
    /TR 'wsl.exe -d web -u root --cd ~ -- sh -lc "apt-get -y upgrade"' >/dev/null
  printf '[wsl2]\r\nmemory=8GB\r\nprocessors=4\r\nnetworkingMode=mirrored\r\n' \
    >"$USERPROFILE/.wslconfig"
  cat >"$APPDATA/karv/settings.json" <<'JSON'
{"proxy": {"enabled": true, "host": "proxy.example.com", "port": "3128", "username": "box",
           "password": "", "no_proxy": "localhost,127.0.0.1,.internal"},
 "directories": {}, "forwards": {}, "font_scale": 1.0}
JSON
}
seed_host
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
# Six tabs: six separate runs of text in the tab strip's row of labels; their middles are where
# the clicks go.
tab_x=($(convert "$artefacts/window.png" -crop 980x1+0+55 -threshold 60% -negate txt:- |
  awk -F'[,:]' 'NR > 1 { dark = ($0 ~ /white/)
      if (dark && !last && $1 - end > 12) { if (n) print int((start + end) / 2); n++; start = $1 }
      if (dark) end = $1; last = dark }
    END { if (n) print int((start + end) / 2) }'))
[ "${#tab_x[@]}" = "6" ] || fail "${#tab_x[@]} tab labels in the tab strip, not 6"

# Separate runs of lines holding dark pixels (text, not the light borders) in the box W×H+X+Y.
text_lines() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 60% -negate \
    -scale "1x$5!" -threshold 0 txt:- |
    awk 'NR > 1 { on = ($0 ~ /white|#FFFFFF/); if (on && !last) n++; last = on } END { print n + 0 }'
}
# The y of the table header's bottom border, found at the page's right edge, where only that
# line crosses; empty when the page shows no table.
table_top() {
  convert "$1" -crop 1x404+976+70 +repage txt:- |
    awk -F'[,:]' 'NR > 1 && /#D4D4D8/ && !y { y = $2 + 70 } END { if (y) print y }'
}
# The page area's last line: the 160 px log panel and the status bar stand below it.
page_bottom=474

# One check per page, on a screenshot: its tab is the active one (white behind the label) and
# the page shows what the simulated host holds. Prints what it found when that is not it.
page_shows() {
  local shot=$1 name=$2 x=$3 rows=$4 top found
  [ "$(pixel "$shot" "$x" 46)" = "255,255,255" ] || { echo "its tab is not active"; return 1; }
  if [ "$name" = settings ]; then
    # The loaded form: the two headings, then six filled fields and the networking chips, each
    # a line of text across the fields' column (the password is empty; the labels stand left of
    # it). Before the form is loaded only the headings, the chips and a placeholder are there.
    found=$(text_lines "$shot" 180 70 260 $((page_bottom - 70)))
    [ "$found" = "$rows" ] || { echo "$found lines of text in the form's fields, not $rows"; return 1; }
    return 0
  fi
  top=$(table_top "$shot")
  [ -n "$top" ] || { echo "no table"; return 1; }
  found=$(text_lines "$shot" 0 $((top + 1)) 700 $((page_bottom - top - 1)))
  [ "$found" = "$rows" ] || { echo "$found rows, not $rows"; return 1; }
}

# Each tab in turn, Machines last: a click reads the page, and its screenshot is kept once the
# page shows the rows the simulated host holds (polled: the worker's reads and the 60 ms pump
# take their time on a loaded machine).
#   tab index, screenshot name, rows shown
pages=("1 network 2" "2 usb 3" "3 tasks 2" "4 disks 2" "5 settings 9" "0 machines 4")
for entry in "${pages[@]}"; do
  read -r index name rows <<<"$entry"
  shot="$artefacts/page-$name.png"
  xdotool mousemove --window "$wid" "${tab_x[$index]}" 55 click 1
  found="no screenshot"
  for _ in $(seq 50); do
    import -window "$wid" "$shot"
    found=$(page_shows "$shot" "$name" "${tab_x[$index]}" "$rows") && break
    kill -0 "$pid" 2>/dev/null || fail "karv gui ended early (on the $name page)"
    sleep 0.2
  done
  [ -z "$found" ] || fail "the $name page within 10 s: $found"
done

# A click on the first machine selects it: its row turns the selection blue, and the Machines
# page's screenshot shows it so, with the addresses of both running machines read.
shot="$artefacts/page-machines.png"
top=$(table_top "$shot")
xdotool mousemove --window "$wid" 40 $((top + 12)) click 1
selected=
for _ in $(seq 50); do
  import -window "$wid" "$shot"
  if [ "$(pixel "$shot" 976 $((top + 12)))" = "219,234,254" ]; then selected=1; break; fi
  sleep 0.2
done
[ -n "$selected" ] || fail "a click on the first machine did not select it"
addresses=$(text_lines "$shot" 590 $((top + 1)) 110 $((page_bottom - top - 1)))
[ "$addresses" = 2 ] || fail "$addresses addresses on the Machines page, not 2"

# The dialog layer dims the whole window (the header's grey turns darker) and draws the white
# dialog in the middle.
header_dimmed() {
  local r
  IFS=, read -r r _ _ <<<"$(pixel "$1" 600 8)"
  [ "$r" -gt 140 ] && [ "$r" -lt 175 ]
}
xdotool key --window "$wid" ctrl+n 2>/dev/null
wait_for 'import -window "$wid" "$artefacts/window-dialog.png" &&
  header_dimmed "$artefacts/window-dialog.png"' "ctrl-n dimmed nothing: no dialog layer"
[ "$(pixel "$artefacts/window-dialog.png" 490 280)" = "255,255,255" ] || fail "ctrl-n opened no dialog"

xdotool key --window "$wid" ctrl+q 2>/dev/null || true
status=0
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "ctrl-q did not end the program within 5 s"
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "ctrl-q ended the program with status $status"
echo "gui check passed; screenshots in $artefacts (window.png, page-machines.png, page-network.png,"
echo "page-usb.png, page-tasks.png, page-disks.png, page-settings.png, window-dialog.png)"

#!/usr/bin/env bash
# Keystroke to pixels: how long a typed character takes to show in the new-machine dialog's
# name field, for the Linux window and for karv.exe under Wine, on one virtual X display
# (Xvfb). Each round presses one key with xdotool and grabs the field's area until it changes;
# the figure includes one screen grab (a few ms), the same on both sides.
#
#   bench/keystroke.sh [LINUX_BUILD] [WINDOWS_BUILD] [KEYS]    (defaults build, build-win, 20)
#
# Either build may be missing; its line is then left out. Needs Xvfb, xdotool and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
windows_build=${2:-build-win}
keys=${3:-20}

if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 bash scripts/xvfb_run.sh bash bench/keystroke.sh "$linux_build" \
    "$windows_build" "$keys"
fi
export KARV_WINE_DISPLAY="$DISPLAY"
root=$(mktemp -d -t karv-keystroke-XXXXXX)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -d "$windows_build/wineprefix-display" ]; then
    bash scripts/wine.sh "$windows_build" down
  fi
  rm -rf "$root"
}
trap cleanup EXIT

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}
# The name field of the new-machine dialog, in window coordinates, at the first window size.
field_sum() { # WINDOW
  import -window "$1" -crop 380x30+300+322 +repage rgb:- 2>/dev/null | md5sum
}
median() {
  sort -n | awk '{a[NR]=$1} END {if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'
}

measure() { # LABEL
  local wid=""
  for _ in $(seq 240); do
    wid=$(xdotool search --name '^karv 0\.3\.0$' 2>/dev/null | head -1 || true)
    [ -n "$wid" ] && break
    sleep 0.25
  done
  if [ -z "$wid" ]; then
    echo "$1: the window did not open" >&2
    return 1
  fi
  sleep 3 # the first list read and its redraws settle
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true
  xdotool key --window "$wid" ctrl+n
  sleep 2
  xdotool mousemove --window "$wid" 490 336 click 1 # the field takes the typing
  sleep 1
  local times=()
  for i in $(seq "$keys"); do
    local before
    before=$(field_sum "$wid")
    local start
    start=$(now_ms)
    xdotool type --window "$wid" "x"
    local changed=""
    for _ in $(seq 400); do
      if [ "$(field_sum "$wid")" != "$before" ]; then
        changed=yes
        break
      fi
    done
    if [ -z "$changed" ]; then
      echo "$1: key $i drew nothing" >&2
      return 1
    fi
    times+=($(($(now_ms) - start)))
    sleep 0.3
  done
  printf '%s: keystroke to pixels, median of %s: %s ms (min %s, max %s)\n' "$1" "$keys" \
    "$(printf '%s\n' "${times[@]}" | median)" \
    "$(printf '%s\n' "${times[@]}" | sort -n | head -1)" \
    "$(printf '%s\n' "${times[@]}" | sort -n | tail -1)"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
mkdir -p "$root/appdata" "$root/profile"
if [ -x "$linux_build/karv" ]; then
  APPDATA="$root/appdata" USERPROFILE="$root/profile" "$linux_build/karv" gui \
    >"$root/linux.log" 2>&1 </dev/null &
  app_pid=$!
  measure "Linux window"
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
fi
if [ -f "$windows_build/karv.exe" ]; then
  bash scripts/wine.sh "$windows_build" up
  bash scripts/wine.sh "$windows_build" run "$windows_build/karv.exe" gui \
    >"$root/wine.log" 2>&1 </dev/null &
  app_pid=$!
  measure "karv.exe under Wine"
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

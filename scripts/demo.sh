#!/usr/bin/env bash
# Installs what karv needs, builds it, and shows it at work on a SIMULATED Windows host:
# the stand-ins for wsl.exe and the other Windows tools come from the test build, and a small
# stand-in image is placed in the download cache so that nothing is downloaded.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
KARV_SKIP_WINDOWS=1 bash scripts/build.sh

root=$(mktemp -d -t karv-demo-XXXXXX)
trap 'rm -rf "$root"' EXIT
export KARV_FAKE_STATE="$root/state" USERPROFILE="$root/profile" APPDATA="$root/appdata"
export XDG_STATE_HOME="$root/host" TMPDIR="$root/tmp" TMP="$root/tmp" TEMP="$root/tmp"
export PATH="$PWD/build/fakebin:$PWD/build/fakebin-wt:$PATH"
mkdir -p "$KARV_FAKE_STATE" "$USERPROFILE" "$APPDATA/karv/cache" "$XDG_STATE_HOME" "$TMPDIR"
head -c 4096 /dev/urandom | gzip > "$APPDATA/karv/cache/ubuntu-noble-wsl-amd64-wsl.rootfs.tar.gz"

karv=build/karv
echo "== This is a simulated Windows host: wsl.exe and friends are karv's own test stand-ins."
for cmd in "create dev" "start dev" "list" "info dev" "stop dev" "delete dev" "list"; do
  echo
  echo "\$ karv $cmd"
  $karv $cmd || echo "(exit status $?)"
done

echo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "\$ karv create web && karv gui"
  $karv create web >/dev/null
  echo "== The window opens on the same simulated host; close it or press ctrl-q to end the demo."
  $karv gui || echo "(exit status $?)"
else
  echo "== No display here, so the desktop window (\`karv gui\`) is not opened. To see it on the"
  echo "   simulated host under a virtual X server, with screenshots saved to build/artefacts:"
  echo "     bash scripts/gui_check.sh"
  echo "   or, with a display of your own: bash scripts/demo.sh from a graphical session."
fi

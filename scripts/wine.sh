#!/usr/bin/env bash
# Wine for the Windows build: one prefix inside the build folder, no display, no debug output.
#
#   scripts/wine.sh BUILD_DIR up           create the prefix if needed and start a persistent
#                                          wineserver with Wine's services already running
#   scripts/wine.sh BUILD_DIR down         stop that wineserver (never fails)
#   scripts/wine.sh BUILD_DIR run PROG...  run a Windows program in that prefix
#
# Run "up" before anything runs a Windows program under a captured stream (the build, ctest):
# the first wine command starts wineserver and Wine's service processes, and they inherit the
# caller's pipes, so a caller that waits for its pipes to close (ctest, ninja) would stall.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR up|down|run PROGRAM [ARGS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
action=$2
shift 2

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

case "$action" in
  up)
    mkdir -p "$WINEPREFIX"
    # Status 2: a server for this prefix already runs (an earlier "up"); keep using it.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot --init </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  down)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  run)
    exec wine "$@"
    ;;
  *)
    echo "$0: unknown action $action" >&2
    exit 2
    ;;
esac

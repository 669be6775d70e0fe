#!/usr/bin/env bash
# Wine for the Windows build: one prefix inside the build folder, no display, no debug output.
# With KARV_WINE_DISPLAY set (an X display such as ":42", see scripts/window_check.sh), a second
# prefix of the build folder is used, whose programs draw on that display: Wine's desktop
# process of a prefix keeps the display it started with.
#
#   scripts/wine.sh BUILD_DIR up           create the prefix if needed and start a persistent
#                                          wineserver with Wine's services running (cheap when
#                                          they already run); drive C: is shared as
#                                          \\localhost\c$ and \\127.0.0.1\c$
#   scripts/wine.sh BUILD_DIR down         stop that wineserver and every program of the prefix
#                                          (never fails)
#   scripts/wine.sh BUILD_DIR run PROG...  run a Windows program in that prefix
#   scripts/wine.sh BUILD_DIR test PROG... the same for CTest: the output is passed on once the
#                                          program has ended
#
# With KARV_WINE_LOCALE set (a Linux locale such as "ja_JP.UTF-8"), a prefix of the build folder
# for that locale is used instead: Wine takes the system's code pages (ANSI, OEM) from the Linux
# locale its programs start in, so there the OEM code page is the locale's (932 for Japanese).
# A locale this system lacks is compiled into the build folder (localedef, from the "locales"
# package's sources) and found through LOCPATH.
#
# Run "up" before anything runs a Windows program under a captured stream (ctest):
# the first wine command starts wineserver and Wine's service processes, and they inherit the
# caller's pipes, so a caller that waits for its pipes to close (ctest, ninja) would stall.
# Under Wine every child of a Windows program keeps that program's Linux standard output open,
# whatever handles it was given; "test" therefore hands the program files instead of CTest's
# pipes, so a child that outlives its test (a detached program, Wine's desktop process) cannot
# keep CTest waiting.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR up|down|run|test PROGRAM [ARGS...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
action=$2
shift 2

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
if [ -n "${KARV_WINE_DISPLAY:-}" ]; then
  export WINEPREFIX="$build/wineprefix-display"
  export DISPLAY="$KARV_WINE_DISPLAY"
else
  unset DISPLAY
fi
if [ -n "${KARV_WINE_LOCALE:-}" ]; then
  export WINEPREFIX="$build/wineprefix-locale-$KARV_WINE_LOCALE"
fi
if [ -n "${KARV_WINE_LOCALE:-}" ] && [ "$action" != down ]; then
  locales="$build/locales"
  if ! locale -a 2>/dev/null | grep -qixF "$KARV_WINE_LOCALE" &&
    ! locale -a 2>/dev/null | grep -qixF "${KARV_WINE_LOCALE/.UTF-8/.utf8}"; then
    if [ ! -d "$locales/$KARV_WINE_LOCALE" ]; then
      mkdir -p "$locales"
      localedef -i "${KARV_WINE_LOCALE%%.*}" -f UTF-8 "$locales/$KARV_WINE_LOCALE" >/dev/null
    fi
    export LOCPATH="$locales"
  fi
  export LANG="$KARV_WINE_LOCALE" LC_ALL="$KARV_WINE_LOCALE"
fi

# Wine's loader reserves fixed address ranges; with address-space randomisation a start now and
# then fails (measured here: about one ctest run in 30 failed, none in 100 without it). Every
# Wine process of this prefix runs without it, where the system lets us (children inherit it).
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
wine() {
  "${no_aslr[@]}" wine "$@"
}
wineboot() {
  "${no_aslr[@]}" wineboot "$@"
}

# The simulated Windows tools of the build (BUILD_DIR/fakebin, once built) go where Windows keeps
# its own programs, the only place karv.exe takes them from: wsl.exe, netsh.exe, diskpart.exe and
# schtasks.exe into the prefix's system folder, powershell.exe into its WindowsPowerShell\v1.0,
# explorer.exe into the Windows folder. Wine has built-in programs under most of these names and
# runs those over a file of the same name; a native override per name makes it run the file. Wine's
# own cmd.exe and chcp.com stay: the elevated batches run in them. Wine's own explorer.exe in the
# system folder stays too, as it runs the desktop of every program of the prefix: the override of
# explorer.exe names the Windows folder's file alone. A file is replaced by renaming a copy over
# it, so that a program running it at the time (another test) keeps what it runs.
fake_places=(
  "system32/wsl.exe" "system32/netsh.exe" "system32/diskpart.exe" "system32/schtasks.exe"
  "system32/WindowsPowerShell/v1.0/powershell.exe" "explorer.exe"
)
fakebin="$build/fakebin"
if [ -f "$fakebin/wsl.exe" ]; then
  WINEDLLOVERRIDES+=";wsl.exe,netsh.exe,diskpart.exe,schtasks.exe,powershell.exe=n"
  WINEDLLOVERRIDES+=";c:\\windows\\explorer.exe=n"
fi
place_tools() {
  local windows="$WINEPREFIX/drive_c/windows" place source target
  [ -f "$fakebin/wsl.exe" ] && [ -d "$windows/system32" ] || return 0
  for place in "${fake_places[@]}"; do
    source="$fakebin/${place##*/}"
    target="$windows/$place"
    if ! cmp -s "$source" "$target"; then
      mkdir -p "${target%/*}"
      cp "$source" "$target.$$"
      mv -f "$target.$$" "$target"
    fi
  done
}

# Every stream on the null device: nothing Wine starts may hold the caller's pipes.
quietly() {
  "$@" </dev/null >/dev/null 2>&1
}

case "$action" in
  up)
    mkdir -p "$WINEPREFIX"
    # Status 0: a new persistent server, so the prefix is booted (created the first time, about
    # 10 s). Otherwise a server of this prefix already runs, with its services.
    if quietly wineserver -p; then
      quietly wineboot --init
    fi
    quietly wine cmd /c exit
    place_tools
    # Drive C: shared as "\\localhost\c$" and "\\127.0.0.1\c$", as Windows shares it with its
    # administrators: Wine finds "\\server\share" at dosdevices/unc/server/share. A second
    # spelling of the folders of drive C: for the tests (tests/win32/folder_spellings_test.cpp).
    for server in localhost 127.0.0.1; do
      mkdir -p "$WINEPREFIX/dosdevices/unc/$server"
      if [ ! -L "$WINEPREFIX/dosdevices/unc/$server/c\$" ]; then
        ln -s ../../c: "$WINEPREFIX/dosdevices/unc/$server/c\$" 2>/dev/null || true
      fi
    done
    ;;
  down)
    quietly wineserver -k || true
    ;;
  run)
    place_tools
    exec "${no_aslr[@]}" wine "$@"
    ;;
  test)
    place_tools
    # Wine itself now and then fails a run under load: the program never starts (no output at
    # all) or the Wine process dies on a signal. Such a run is tried once more; a program that
    # ran and failed is never run again.
    out=$(mktemp)
    err=$(mktemp)
    trap 'rm -f "$out" "$err"' EXIT
    for attempt in 1 2; do
      status=0
      wine "$@" </dev/null >"$out" 2>"$err" || status=$?
      if [ "$status" -eq 0 ] || { [ "$status" -lt 128 ] && [ -s "$out" ]; }; then
        break
      fi
      if [ "$attempt" -eq 1 ]; then
        echo "wine.sh: Wine failed running $1 (status $status); running it once more" >&2
      fi
    done
    cat "$err" >&2
    cat "$out"
    if [ "$status" -ne 0 ]; then
      echo "wine.sh: $1 ended with status $status" >&2
    fi
    exit "$status"
    ;;
  *)
    echo "$0: unknown action $action" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# karv.exe writing to a console: Wine gives a program whose streams are a pseudo-terminal a
# console of its own, as a console window is on Windows. The report of `vm --processors`, the
# text of `vm` and an error reach the terminal with every character whole: a profile folder
# "Zoë Ørsted" and the em dashes, never U+FFFD.
#
#   console_pty_test.sh SOURCE_DIR BUILD_DIR KARV_EXE
set -euo pipefail
source_dir=$1
build_dir=$2
karv_exe=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/Zoë Ørsted"
mkdir -p "$folder/profile"
# The batch itself is ASCII; it names the profile through its own folder (%~dp0). There is no
# usbipd.exe on Wine's PATH, so `usb list` fails with its own message.
printf '@echo off\r\nset "USERPROFILE=%%~dp0profile"\r\n"%%KARV_EXE%%" vm --processors 4\r\n"%%KARV_EXE%%" vm\r\n"%%KARV_EXE%%" usb list\r\n' \
  >"$folder/run.cmd"
windows_path() {
  local path="Z:$1"
  printf '%s' "${path//\//\\}"
}
export KARV_EXE
KARV_EXE=$(windows_path "$karv_exe")
batch=$(windows_path "$folder/run.cmd")

raw="$work/terminal.out"
timeout 120 script -qec "bash '$source_dir/scripts/wine.sh' '$build_dir' run cmd /c \"$batch\"" \
  /dev/null >"$raw" </dev/null || true
# What the terminal shows, without the console's cursor and line-editing sequences.
shown=$(sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$raw")

failed=0
expect() {
  if ! grep -qF -- "$1" <<<"$shown"; then
    echo "missing on the terminal: $1" >&2
    failed=1
  fi
}
expect "Zoë Ørsted"
expect "written — run"
expect "processors=4"
expect "error: usbipd-win is not installed — run"
if grep -qF $'\xEF\xBF\xBD' <<<"$shown"; then
  echo "the terminal shows U+FFFD: a character was split" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "--- terminal output:" >&2
  printf '%s\n' "$shown" >&2
  exit 1
fi
echo "console output whole on a pseudo-terminal"

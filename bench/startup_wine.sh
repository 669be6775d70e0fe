#!/usr/bin/env bash
# Start-up cost of karv.exe under Wine: the DLLs each program loads, then the timings of
# bench/startup.cpp (karv.exe --version and list against a static hello built with the same
# flags). Run after "scripts/build.sh windows":
#
#   bench/startup_wine.sh [BUILD_DIR] [RUNS]        (default build-win, 30 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
runs=${2:-30}
bash scripts/wine.sh "$build" up
export WINEPREFIX="$PWD/$build/wineprefix"
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export KARV_FAKE_STATE="$state"
export WINEPATH="$PWD/$build/fakebin"

# Wine reports each DLL it loads; the builtin ones of its own start-up are counted too.
dlls() {
  WINEDEBUG=+loaddll DISPLAY= wine "$@" 2>&1 >/dev/null | grep -c 'Loaded' || true
}
echo "DLLs loaded (Wine's loader trace):"
echo "  hello:          $(dlls "$build/startup_hello.exe")"
echo "  karv --version: $(dlls "$build/fakebin/karv.exe" --version)"
echo "  karv list:      $(dlls "$build/fakebin/karv.exe" list)"
echo "Imports of karv.exe:"
x86_64-w64-mingw32-objdump -p "$build/karv.exe" | grep 'DLL Name' | sed 's/^\s*/  /'
echo
bash scripts/wine.sh "$build" run "$build/startup.exe" "$build/fakebin/karv.exe" \
  "$build/startup_hello.exe" "$build/fakebin" "$runs" 2>&1 | tr -d '\r'

#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the Linux tests, then the
# check that Windows code builds no path from narrow text (scripts/check_paths.sh) and
# karv.exe's Windows tests under Wine (the win32 backends and one end-to-end pass).
# KARV_JOBS sets the parallel jobs of the builds and of ctest (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KARV_JOBS:-$(nproc)}
export KARV_JOBS=$jobs
phase() {
  echo "== $1 (at ${SECONDS}s)"
}

phase "Packages"
bash scripts/deps.sh

phase "Linux: build"
bash scripts/build.sh linux
phase "Linux: tests"
ctest --test-dir build --output-on-failure -j "$jobs"
phase "Linux: the window under Xvfb"
bash scripts/gui_check.sh build

# The worker's channels and loop once more under ThreadSanitizer, in a small build of their own.
phase "Linux: worker under ThreadSanitizer"
cmake -S tests/tsan -B build-tsan -G Ninja >/dev/null
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs"

# Wine's server and services start before anything runs a Windows program under a captured
# stream (see scripts/wine.sh); the server is stopped however this script ends.
phase "Windows: Wine prefix"
mkdir -p build-win
# The Japanese-locale prefix's server too, should its test have been stopped half way.
trap 'bash scripts/wine.sh build-win down; KARV_WINE_LOCALE=ja_JP.UTF-8 bash scripts/wine.sh build-win down' EXIT
bash scripts/wine.sh build-win up
phase "Windows: build karv.exe and its tests"
bash scripts/build.sh windows
phase "Windows: no path built from narrow text"
bash scripts/check_paths.sh build-win
phase "Windows: tests under Wine"
bash scripts/wine.sh build-win up
ctest --test-dir build-win --output-on-failure -j "$jobs" -LE display
phase "Windows: window checks under Wine with Xvfb"
bash scripts/window_check.sh build-win
phase "All tests passed"

#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the Linux tests, then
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

# The worker's channels and loop once more under ThreadSanitizer, in a small build of their own.
phase "Linux: worker under ThreadSanitizer"
cmake -S tests/tsan -B build-tsan -G Ninja >/dev/null
cmake --build build-tsan -j "$jobs"
ctest --test-dir build-tsan --output-on-failure -j "$jobs"

# Wine's server and services start before anything runs a Windows program under a captured
# stream (see scripts/wine.sh); the server is stopped however this script ends.
phase "Windows: Wine prefix"
mkdir -p build-win
trap 'bash scripts/wine.sh build-win down' EXIT
bash scripts/wine.sh build-win up
phase "Windows: build karv.exe and its tests"
bash scripts/build.sh windows
phase "Windows: tests under Wine"
bash scripts/wine.sh build-win up
ctest --test-dir build-win --output-on-failure -j "$jobs"
phase "All tests passed"

#!/usr/bin/env bash
# Installs what is needed, builds both targets and runs every test: the Linux tests, then
# karv.exe's Windows tests under Wine (the win32 backends and one end-to-end pass).
# KARV_JOBS sets the parallel jobs of the builds and of ctest (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KARV_JOBS:-$(nproc)}
export KARV_JOBS=$jobs

bash scripts/deps.sh

echo "== Linux: build and tests"
bash scripts/build.sh linux
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Windows: build karv.exe and its tests, run them under Wine"
# Wine's server and services start before anything runs a Windows program under a captured
# stream (see scripts/wine.sh); the server is stopped however this script ends.
mkdir -p build-win
trap 'bash scripts/wine.sh build-win down' EXIT
bash scripts/wine.sh build-win up
bash scripts/build.sh windows
bash scripts/wine.sh build-win up
ctest --test-dir build-win --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# Builds karv for Linux (build/) and cross-builds karv.exe and its Windows tests (build-win/).
#   scripts/build.sh [linux] [windows]     both when no argument is given
# KARV_SKIP_WINDOWS=1 leaves the Windows build out; KARV_JOBS sets the parallel jobs (default:
# every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KARV_JOBS:-$(nproc)}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(linux windows)
fi

for target in "${targets[@]}"; do
  case "$target" in
    linux)
      # The tests' build: light optimisation and no debug information, which more than halves
      # the compile time of the test-heavy sources (CI has two cores).
      cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
      cmake --build build -j "$jobs"
      ;;
    windows)
      if [ "${KARV_SKIP_WINDOWS:-}" = "1" ]; then
        continue
      fi
      cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
      cmake --build build-win -j "$jobs"
      ;;
    *)
      echo "$0: unknown target $target (linux or windows)" >&2
      exit 2
      ;;
  esac
done

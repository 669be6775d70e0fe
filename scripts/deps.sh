#!/usr/bin/env bash
# Installs the Debian 12 packages that karv builds and tests with.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
# locales: the sources that localedef compiles a locale from, where a Wine test needs one this
# system lacks (scripts/wine.sh, KARV_WINE_LOCALE).
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config ca-certificates \
  libcli11-dev nlohmann-json3-dev libfmt-dev libcurl4-openssl-dev libssl-dev \
  libgtest-dev libgmock-dev googletest clang-tools-16 \
  g++-mingw-w64-x86-64-posix wine wine64 \
  libimgui-dev libglfw3-dev libgl-dev libfreetype-dev fonts-dejavu-core fonts-wqy-microhei \
  xvfb xauth xdotool x11-utils zenity imagemagick perl locales

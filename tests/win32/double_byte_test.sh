#!/usr/bin/env bash
# The Windows tests WindowsDoubleByte.* in a Wine prefix of their own whose programs start in a
# Japanese locale, so that the system's OEM code page is 932 (double-byte); see scripts/wine.sh
# for KARV_WINE_LOCALE. The prefix's wineserver is stopped however this ends.
#
#   double_byte_test.sh SOURCE_DIR BUILD_DIR TESTS_EXE
set -euo pipefail
export KARV_WINE_LOCALE=ja_JP.UTF-8
# The tests fail, rather than skip, where the locale did not give the code page.
export KARV_DOUBLE_BYTE_PREFIX=1
wine=(bash "$1/scripts/wine.sh" "$2")
trap '"${wine[@]}" down' EXIT
"${wine[@]}" up
"${wine[@]}" test "$3" --gtest_filter='WindowsDoubleByte.*'

#!/usr/bin/env bash
# Fails when Windows code builds a file name from narrow text: on Windows the C++ library reads
# a narrow string (std::string, const char*) given to std::filesystem::path or a file stream in
# the ANSI code page, not as UTF-8, so a profile such as "C:\Users\Zoë" becomes another folder.
# Paths are built with path_from_utf8 and turned back into text with path_text
# (src/core/text/path_text.hpp); ASCII string literals are allowed.
#
#   scripts/check_paths.sh [BUILD_DIR]    the configured Windows build (default: build-win)
#
# Every C++ source of that build under src/ and tests/ is parsed by clang-query as the mingw-w64
# compiler sees it (scripts/narrow_paths.query holds the matchers). Clang 16 still stops at a
# few constructs that GCC accepts (a vector of pairs holding the incomplete JSON node type);
# the matchers run on the rest of such a file, so only a fatal error (a missing header) fails
# the check.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
jobs=${KARV_JOBS:-$(nproc)}
commands="$build/compile_commands.json"
if [ ! -f "$commands" ]; then
  echo "$0: $commands not found; configure the Windows build first (scripts/build.sh windows)" >&2
  exit 2
fi

gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
extra=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-nostdinc++
  "--extra-arg=-isystem$gcc_dir/include/c++"
  "--extra-arg=-isystem$gcc_dir/include/c++/x86_64-w64-mingw32"
  "--extra-arg=-isystem$gcc_dir/include/c++/backward"
  --extra-arg=-isystem/usr/x86_64-w64-mingw32/include)
root=$(pwd)
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$commands" |
  grep -E "^$root/(src|tests)/.*\.cpp$" | sort -u)

report=$(mktemp)
trap 'rm -f "$report"' EXIT
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 8 clang-query-16 -p "$build" "${extra[@]}" -f scripts/narrow_paths.query \
    >"$report" 2>&1 || true

# A source clang could not read is a failure of the check, not a pass.
if grep -q "fatal error:" "$report"; then
  grep -A3 "fatal error:" "$report" >&2
  echo "$0: clang-query could not parse every source" >&2
  exit 1
fi
found=$(grep -c '" binds here' "$report" || true)
if [ "$found" -ne 0 ]; then
  grep -A2 '" binds here' "$report" | sed "s|$root/||" >&2
  echo "$0: $found narrow-text path conversions; use path_from_utf8 and path_text" >&2
  exit 1
fi
echo "check_paths: ${#files[@]} sources, no path built from narrow text"

#!/usr/bin/env bash
# Start-up cost of karv.exe under Wine against a static hello built with karv's flags:
# "karv.exe --version" (nothing but start-up) against hello, and "karv.exe list" against hello
# plus the simulated wsl.exe alone answering the same question ("--list --verbose"). The
# programs run in interleaved rounds, in a new order each round, so a change of the machine's
# load falls on all of them alike; the figures are medians. Two ways of starting them:
#
# 1. Each program launched straight from this shell by wine, every stream the null device.
#    Wine then gives the program no console at all, so no console host is counted for the
#    programs themselves; karv starts wsl.exe without one too (other hidden tools get their own).
# 2. From one Windows program on a pseudo-terminal (bench/startup.cpp through script(1)): it
#    has a console, as a user's shell in a console window has, and each program shares it, as a
#    shell starts a program. This is where a child of karv could share karv's console.
#
# Run after "scripts/build.sh windows":
#
#   bench/startup_wine.sh [BUILD_DIR] [ROUNDS] [SECOND_KARV]   (default build-win, 20 rounds)
#
# SECOND_KARV: another karv.exe whose --version and list join the same rounds (to compare two
# builds under the same load).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}
rounds=${2:-20}
second=${3:-}
karv="$build/karv.exe"
hello="$build/startup_hello.exe"
wsl="$build/fakebin/wsl.exe"
for program in "$karv" "$hello" "$wsl" "$build/startup.exe" ${second:+"$second"}; do
  if [ ! -f "$program" ]; then
    echo "$0: $program is missing; run scripts/build.sh windows first" >&2
    exit 1
  fi
done
bash scripts/wine.sh "$build" up

export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# karv finds the simulated wsl.exe on the Windows PATH.
export WINEPATH="$PWD/$build/fakebin"
wine=(wine)
if setarch "$(uname -m)" -R true 2>/dev/null; then
  wine=(setarch "$(uname -m)" -R wine) # as scripts/wine.sh runs every Wine process
fi
state=$(mktemp -d)
samples=$(mktemp)
trap 'rm -rf "$state" "$samples"' EXIT
export KARV_FAKE_STATE="$state"
printf '%s' '[{"name":"dev","state":"Running","is_default":true},{"name":"test"},{"name":"build","version":1}]' \
  >"$state/distros.json"

load() {
  uptime | sed 's/.*load average: */load average /'
}

declare -A command
command[hello]="$hello"
command[version]="$karv --version"
command[wsl]="$wsl --list --verbose"
command[list]="$karv list"
names=(hello version wsl list)
if [ -n "$second" ]; then
  command[version2]="$second --version"
  command[list2]="$second list"
  names+=(version2 list2)
fi

launch() {
  # shellcheck disable=SC2086
  "${wine[@]}" ${command[$1]} </dev/null >/dev/null 2>&1 || {
    echo "$0: ${command[$1]} failed" >&2
    exit 1
  }
}

# Wine reports each DLL it loads; the builtin ones of its own start-up are counted too.
dlls() {
  WINEDEBUG=+loaddll "${wine[@]}" "$@" 2>&1 >/dev/null </dev/null | grep -c 'Loaded' || true
}
echo "DLLs loaded (Wine's loader trace): hello $(dlls "$hello"), karv --version" \
  "$(dlls "$karv" --version), karv list $(dlls "$karv" list)"
echo "Imports of karv.exe:" $(x86_64-w64-mingw32-objdump -p "$karv" | sed -n 's/.*DLL Name: //p')
echo
echo "1. Launched directly by wine from the shell, streams on the null device"
echo "   $rounds rounds; $(load) before"
# One untimed round: the first start of each program reads it from disk.
for name in "${names[@]}"; do
  launch "$name"
done
for ((i = 0; i < rounds; i++)); do
  for ((j = 0; j < ${#names[@]}; j++)); do
    name=${names[$(((i + j) % ${#names[@]}))]}
    t0=$EPOCHREALTIME
    launch "$name"
    t1=$EPOCHREALTIME
    echo "$name ${t0/./} ${t1/./}" >>"$samples"
  done
done
echo "   $(load) after"
awk '
  { v[$1, ++n[$1]] = ($3 - $2) / 1000.0 }
  function median(name,   count, i, j, t, a) {
    count = n[name]
    for (i = 1; i <= count; i++) a[i] = v[name, i]
    for (i = 2; i <= count; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return count % 2 ? a[(count + 1) / 2] : (a[count / 2] + a[count / 2 + 1]) / 2
  }
  END {
    hello = median("hello"); version = median("version"); wsl = median("wsl"); list = median("list")
    printf "median hello:                     %8.1f ms\n", hello
    printf "median karv --version:            %8.1f ms\n", version
    printf "median wsl.exe --list --verbose:  %8.1f ms\n", wsl
    printf "median karv list:                 %8.1f ms\n", list
    printf "karv --version / hello:           %8.2f\n", version / hello
    # karv list starts karv and then wsl.exe: its baseline is a hello plus wsl.exe alone.
    printf "karv list / (hello + wsl.exe):    %8.2f\n", list / (hello + wsl)
    if (n["list2"]) {
      version2 = median("version2"); list2 = median("list2")
      printf "compared: median karv --version:  %8.1f ms\n", version2
      printf "compared: median karv list:       %8.1f ms\n", list2
      printf "compared: --version / hello:      %8.2f\n", version2 / hello
      printf "compared: list / (hello + wsl):   %8.2f\n", list2 / (hello + wsl)
    }
  }' "$samples"

echo
echo "2. Started by one Windows program on a pseudo-terminal, sharing its console"
echo "   $(load) before"
out=$(mktemp)
trap 'rm -rf "$state" "$samples" "$out"' EXIT
# The program's report goes to a file: script(1) hands the terminal's bytes on with CR LF.
script -qec "${wine[*]} $build/startup.exe $karv $hello $build/fakebin $rounds $second >$out" \
  /dev/null </dev/null >/dev/null
tr -d '\r' <"$out"
echo "   $(load) after"

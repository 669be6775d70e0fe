#!/usr/bin/env bash
# The CPU the desktop window spends from its start until its first machine list is on screen,
# with few and with many running machines on the simulated Windows host: the CPU of the karv
# process itself (all its threads; the simulated wsl.exe runs are not counted), read from
# /proc once the refresh's last probe has run and the window has had half a second to show it.
# Runs under a virtual X server of its own (scripts/xvfb_run.sh). A benchmark, not a test: run it by hand.
#   first_list_cpu.sh [BUILD_DIR] [ROUNDS] [MACHINES...]     (default: build 3 8 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
rounds=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(8 200)
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 bash scripts/xvfb_run.sh bash bench/first_list_cpu.sh "$build" "$rounds" \
    "${counts[@]}"
fi

root=$(mktemp -d -t karv-first-list-XXXXXX)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$root"
}
trap cleanup EXIT
export PATH="$build/fakebin:$build/fakebin-wt:$PATH"
ticks=$(getconf CLK_TCK)

# A fresh host with N running machines, all made by the program.
seed() {
  local n=$1
  rm -rf "$root/host-$n"
  local h="$root/host-$n"
  mkdir -p "$h/state" "$h/profile" "$h/appdata/karv" "$h/xdg" "$h/tmp"
  echo tar >"$h/rootfs.tar"
  for i in $(seq 1 "$n"); do
    KARV_FAKE_STATE="$h/state" wsl.exe --import "machine-$i" "$h/appdata/karv/machine-$i" \
      "$h/rootfs.tar" --version 2 >/dev/null
  done
  perl -MJSON::PP -0777 -i -pe '
    my $list = decode_json($_); my $n = 0;
    for my $d (@$list) { $n++; $d->{state} = "Running"; $d->{ipv4} = "172.20." . int($n / 250) . "." . (1 + $n % 250); }
    $_ = encode_json($list);' "$h/state/distros.json"
}

# One start of the window on host N: "cpu_ms wall_ms" once its first list is shown.
measure() {
  local n=$1 h="$root/host-$n"
  : >"$h/state/calls.log"
  local start
  start=$(date +%s%N)
  KARV_FAKE_STATE="$h/state" USERPROFILE="$h/profile" APPDATA="$h/appdata" \
    XDG_STATE_HOME="$h/xdg" TMPDIR="$h/tmp" TMP="$h/tmp" TEMP="$h/tmp" \
    "$build/karv" gui >"$h/out" 2>&1 &
  pid=$!
  local deadline=$(( $(date +%s) + 300 ))
  until [ "$(grep -c '"df","-B1"' "$h/state/calls.log" 2>/dev/null || true)" -ge "$n" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "first_list_cpu: no list after 300 s" >&2; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "first_list_cpu: karv gui ended" >&2; cat "$h/out" >&2; exit 1; }
    sleep 0.05
  done
  local shown
  shown=$(date +%s%N)
  sleep 0.5
  local stat
  stat=$(cut -d' ' -f14,15 "/proc/$pid/stat")
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  set -- $stat
  echo "$(( ($1 + $2) * 1000 / ticks )) $(( (shown - start) / 1000000 ))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for n in "${counts[@]}"; do seed "$n"; done
declare -A cpu wall
for r in $(seq 1 "$rounds"); do
  for n in "${counts[@]}"; do
    read -r c w < <(measure "$n")
    cpu[$n]+="$c "
    wall[$n]+="$w "
  done
done

echo "rounds (median taken): $rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%9s %14s %22s\n' machines "CPU ms" "start to list ms"
first=
for n in "${counts[@]}"; do
  c=$(tr ' ' '\n' <<<"${cpu[$n]}" | grep . | median)
  w=$(tr ' ' '\n' <<<"${wall[$n]}" | grep . | median)
  printf '%9s %14s %22s\n' "$n" "$c" "$w"
  if [ -z "$first" ]; then first=$c; first_n=$n; else
    awk -v a="$c" -v b="$first" -v n="$n" -v m="$first_n" \
      'BEGIN { printf "CPU %s / %s machines: %.2f\n", n, m, (b > 0 ? a / b : 0) }'
  fi
done

#!/usr/bin/env bash
# Frame costs of the Linux window on the software rasteriser (llvmpipe under Xvfb), side by side
# in one run: Dear ImGui's demo window as the anchor, then the real window listing 4 and 200
# machines, in interleaved rounds (the machine may be shared: compare only within a run).
#   bench/gui/frames.sh [BUILD_DIR] [ROUNDS] [FRAMES]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
frames=${3:-300}
if [ -z "${KARV_UNDER_XVFB:-}" ]; then
  exec env KARV_UNDER_XVFB=1 LIBGL_ALWAYS_SOFTWARE=1 \
    bash "$(dirname "$0")/../../scripts/xvfb_run.sh" bash "$0" "$build" "$rounds" "$frames"
fi
echo "load: $(uptime)"
for round in $(seq "$rounds"); do
  echo "--- round $round"
  "$build/imgui_demo_bench" --frames "$frames" | sed 's/^/demo: /'
  for machines in 4 200; do
    "$build/gui_frame_bench" --frames "$frames" --idle-seconds 1 --machines "$machines" |
      grep -E "frame time|the dialog|CPU per frame" | sed "s/^/karv $machines machines: /"
  done
done
echo "load: $(uptime)"

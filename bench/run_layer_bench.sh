#!/usr/bin/env bash
# Runs quelvarin-bench-layer under KWin's virtual back end at scale 1.25,
# with an output of 2000 x 1250 and then of 7680 x 4320 device pixels.
#
#   run_layer_bench.sh BUILD_DIR [BENCHMARK OPTIONS...]
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
for logical in 1600x1000 6144x3456; do
  "$here/../tests/e2e/kwin_e2e.sh" "$build/app/quelvarin" "$build/tools/quelvarin-render" \
    run 1.25 "$logical" "$build/bench/quelvarin-bench-layer" "$@"
done

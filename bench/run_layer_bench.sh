#!/usr/bin/env bash
# Runs quelvarin-bench-layer under KWin's virtual back end at scale 1.25,
# with an output of 2000 x 1250 and then of 7680 x 4320 device pixels, and
# prints, for each pattern, the time from a key in full screen to the
# compositor's frame callback as a ratio to DrawPattern alone.
#
#   run_layer_bench.sh BUILD_DIR [BENCHMARK OPTIONS...]
set -euo pipefail
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for logical in 1600x1000 6144x3456; do
  "$here/../tests/e2e/kwin_e2e.sh" "$build/app/quelvarin" "$build/tools/quelvarin-render" \
    run 1.25 "$logical" "$build/bench/quelvarin-bench-layer" \
    --benchmark_out="$results/$logical.json" --benchmark_out_format=json "$@"
  /usr/bin/python3 - "$results/$logical.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
size = report["context"].get("device size", "?")
times, commits = {}, {}
for row in report["benchmarks"]:
    name, _, arg = row["name"].partition("/pattern:")
    times[(name, arg.split("/")[0])] = row.get("real_time", 0)
    commits[(name, arg.split("/")[0])] = row.get("to_commit_ms")
print(f"key to frame callback over DrawPattern alone, {size}:")
for (name, pattern), key in sorted(times.items()):
    alone = times.get(("BM_DrawPatternAlone", pattern))
    if name == "BM_KeyToFrame" and alone:
        print(f"  pattern {pattern:>2}: {key:8.2f} ms / {alone:8.2f} ms = {key / alone:.2f}"
              f" (until the commit: {commits[(name, pattern)]:.2f} ms = {commits[(name, pattern)] / alone:.2f})")
PY
done

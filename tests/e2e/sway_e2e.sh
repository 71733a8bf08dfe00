#!/usr/bin/env bash
# End-to-end test of the real program as a native Wayland client under
# sway's headless back end, at fractional output scales, with no X display.
#
#   sway_e2e.sh QUELVARIN QUELVARIN_RENDER SCALE WxH CASE...
#
# Starts sway with one output whose mode is WxH device pixels at SCALE and,
# for each CASE (a pattern name, `:thick` after it for thick lines), runs
# `quelvarin --fullscreen --pattern P` and compares grim's screenshot of the
# output, at its own device pixels, with quelvarin-render at WxH, pixel for
# pixel. sway offers no fractional-scale protocol, so the program has only
# the output's mode and logical size to go by.
#
# sway refuses to run as root; as root this script runs again as `nobody`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
rerun_unprivileged "$0" "$(realpath "$1")" "$(realpath "$2")" "${@:3}"

quelvarin=$(realpath "$1")
render=$(realpath "$2")
scale=$3
size=$4
shift 4

require_tools sway swaymsg grim identify compare
e2e_begin  # XDG_RUNTIME_DIR: a fresh folder of mode 0700
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

sway_pid=""
trap '[ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null || true; e2e_cleanup' EXIT

# One output, no bar, no X server.
printf 'output HEADLESS-1 mode %s scale %s\nxwayland disable\n' "$size" "$scale" >"$work/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!

socket=""
shoot() { WAYLAND_DISPLAY="$socket" grim -o HEADLESS-1 "$1"; }
for _ in $(seq 100); do
  kill -0 "$sway_pid" 2>/dev/null || { cat "$work/sway.log" >&2; fail "sway did not start"; }
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1 || true)
  [ -n "$socket" ] && shoot "$work/probe.png" 2>/dev/null && break
  sleep 0.1
done
[ -s "$work/probe.png" ] || { cat "$work/sway.log" >&2; fail "sway takes no screenshots"; }
[ "$(identify -format '%wx%h' "$work/probe.png")" = "$size" ] ||
  fail "sway's output is $(identify -format '%wx%h' "$work/probe.png") device pixels, not $size"

# The output is at the scale asked for: at scale 1 any program is exact.
ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
[ -n "$ipc" ] || fail "sway made no IPC socket"
shown_scale=$(swaymsg -s "$ipc" -r -t get_outputs |
  /usr/bin/python3 -c 'import json, sys; print(*(o["scale"] for o in json.load(sys.stdin) if o["name"] == "HEADLESS-1"))')
/usr/bin/python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-6)' "${shown_scale:-0}" "$scale" ||
  fail "sway's HEADLESS-1 is at scale ${shown_scale:-none}, not $scale"

app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket")
failed=()
for case in "$@"; do
  # Each case in a process of its own, so that every case is tried and
  # reported.
  ( full_screen_matches "$case" shoot "$size" ) &
  wait $! || failed+=("$case")
done
[ ${#failed[@]} = 0 ] || fail "not exact at scale $scale on $size: ${failed[*]}"
echo "PASS (sway, scale $scale, $size device pixels: $*)"

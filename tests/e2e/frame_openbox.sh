#!/usr/bin/env bash
# The main window's frame under a window manager that decorates it: Debian's
# openbox on Xvfb. The frame, border and caption included, is the rectangle
# the screen height gives: (H/10, H/10), H*40/48+12 x H*10/16+98.
#
#   frame_openbox.sh QUELVARIN WxH
#
# The client window's place and size come from xwininfo, the decoration's
# sizes from the _NET_FRAME_EXTENTS property that openbox sets.
set -euo pipefail

quelvarin=$(realpath "$1")
size=$2

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool xwininfo xprop openbox
e2e_begin
start_xvfb "$size"

start_openbox

h=${size#*x}
expected="$((h / 10)) $((h / 10)) $((h * 40 / 48 + 12)) $((h * 10 / 16 + 98))"

mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
start_quelvarin "$work/run"
main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }

# The frame as the window system has it: the client's place and size on the
# screen with the decoration's left, right, top and bottom added.
frame() {
  local info x y w h extents l r t b
  info=$(xwininfo -id "$main")
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/^ *Width: *//p' <<<"$info")
  h=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ,)
  [ -n "$extents" ] || { echo "no _NET_FRAME_EXTENTS"; return; }
  read -r l r t b <<<"$extents"
  [ $((l + r + t + b)) -gt 0 ] || { echo "no decoration: $extents"; return; }
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# The fitting follows the window manager's framing: wait for it.
for _ in $(seq 50); do
  [ "$(frame)" = "$expected" ] && break
  sleep 0.1
done
[ "$(frame)" = "$expected" ] || fail "the frame is $(frame), not $expected (x y width height)"
# ... and it stays.
sleep 1
[ "$(frame)" = "$expected" ] || fail "the frame moved to $(frame), not $expected"

exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
echo "PASS frame $expected on a $size screen"

#!/usr/bin/env bash
# End-to-end test of the real program as a native Wayland client, under
# Weston's headless back end with no X display at all.
#
#   weston_e2e.sh QUELVARIN QUELVARIN_RENDER SCALE
#
# Starts Weston with one output of 640 x 480 logical pixels at output scale
# SCALE, runs `quelvarin --fullscreen --pattern testcard` with DISPLAY unset,
# so it must choose Wayland itself, and compares Weston's screenshot with
# quelvarin-render at the output's size in device pixels, pixel for pixel.
# A second start names the monitor with --screen. Before that, a start without
# options must show the main window at the size the screen's height in device
# pixels gives, decoration included, wherever Weston puts it. Weston sends no
# synthetic keys, so keys are tested on X11 and offscreen. The main window's
# app id must be the desktop entry's name. A last start reaches Weston only
# through a connection made for it and passed in WAYLAND_SOCKET, as a
# compositor starts a client of its own.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
scale=$3
width=640
height=480

. "$(dirname "$0")/lib.sh"
require_tools weston weston-screenshooter identify convert compare
e2e_begin  # XDG_RUNTIME_DIR: a fresh folder of mode 0700
unset DISPLAY

weston_pid=""
trap '[ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true; e2e_cleanup' EXIT

# The socket name is the test's own, so tests run side by side.
socket="quelvarin-test-$$"
# A plain background and no panel, so the main window stands out.
background='#204080'
printf '[shell]\nbackground-color=0xff%s\npanel-position=none\n' "${background#\#}" >"$work/weston.ini"
weston --backend=headless-backend.so --use-pixman --width=$width --height=$height \
  --scale="$scale" --socket="$socket" --idle-time=0 --debug --config="$work/weston.ini" \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$work/weston.log" >&2; fail "weston did not start"; }
  sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston made no socket"

# Nothing tells the program to use Wayland but the session's own variable.
app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket")
device_size="$((width * scale))x$((height * scale))"
"$render" --size "$device_size" testcard "$work/expected.png"

# Takes a screenshot; sets `shot` to its file, or to nothing.
screenshot() {
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "quelvarin ended"; }
  mkdir -p "$work/shots"
  rm -f "$work/shots"/*.png
  # weston-screenshooter writes into the current folder.
  (cd "$work/shots" && WAYLAND_DISPLAY="$socket" weston-screenshooter >/dev/null 2>&1) || true
  shot=$(ls "$work/shots"/*.png 2>/dev/null | head -1 || true)
  [ -z "$shot" ] || [ "$(identify -format '%wx%h' "$shot")" = "$device_size" ] ||
    fail "the screenshot is $(identify -format '%wx%h' "$shot"), not the output's $device_size device pixels"
}

# Takes screenshots until one shows exactly the expected picture, for up to
# 10 s; fails with the last count of differing pixels.
expect_screen() {
  local differing="no screenshot"
  for _ in $(seq 40); do
    screenshot
    if [ -n "$shot" ]; then
      differing=$(compare -metric AE "$shot" "$work/expected.png" null: 2>&1 || true)
      [ "$differing" = 0 ] && return 0
    fi
    sleep 0.25
  done
  fail "$1: the screen differs from quelvarin-render at $device_size in $differing pixels"
}

# Takes screenshots until everything that is not background makes a box of
# $1 device pixels, for up to 10 s.
expect_window_size() {
  local box="no screenshot"
  for _ in $(seq 40); do
    screenshot
    if [ -n "$shot" ]; then
      box=$(convert "$shot" -fill black -opaque "$background" -format '%@' info: 2>/dev/null | sed 's/+.*//')
      [ "$box" = "$1" ] && return 0
    fi
    sleep 0.25
  done
  fail "the main window covers $box device pixels, not $1"
}

# The main window, frame and caption included: for H = 480 device pixels,
# 412 x 398; for H = 960, 812 x 698.
h=$((height * scale))
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
# This start also logs the Wayland requests: the window's app id is the
# desktop entry's name, by which the compositor finds its icon.
app_env+=(WAYLAND_DEBUG=client)
start_quelvarin "$work/run"
expect_window_size "$((h * 40 / 48 + 12))x$((h * 10 / 16 + 98))"
end_app
unset 'app_env[-1]'
desktop_id=$(basename "$(dirname "$0")"/../../res/*.desktop .desktop)
app_ids=$(grep -o 'set_app_id("[^"]*")' "$work/stderr" | sort -u)
[ "$app_ids" = "set_app_id(\"$desktop_id\")" ] || fail "the app ids sent are [$app_ids], not $desktop_id"
echo "app id: $app_ids"

for options in "--fullscreen --pattern testcard" "--screen 1 --fullscreen --pattern testcard"; do
  rm -rf "$work/run"
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  # shellcheck disable=SC2086
  start_quelvarin "$work/run" $options
  expect_screen "quelvarin $options"
  end_app
  ! grep -q '^quelvarin:' "$work/stderr" || fail "quelvarin $options said: $(grep '^quelvarin:' "$work/stderr")"
done

# The connection is made here and handed down; nothing else names Weston.
as_user=(python3 -c '
import os, socket, sys
connection = socket.socket(socket.AF_UNIX)
connection.connect(sys.argv[1])
fd = connection.detach()
os.set_inheritable(fd, True)
os.environ["WAYLAND_SOCKET"] = str(fd)
os.execvp(sys.argv[2], sys.argv[2:])' "$XDG_RUNTIME_DIR/$socket")
app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u WAYLAND_DISPLAY)
rm -rf "$work/run"
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
start_quelvarin "$work/run" --fullscreen --pattern testcard
expect_screen "quelvarin --fullscreen --pattern testcard on WAYLAND_SOCKET"
end_app
! grep -q '^quelvarin:' "$work/stderr" || fail "quelvarin on WAYLAND_SOCKET said: $(grep '^quelvarin:' "$work/stderr")"
as_user=()
echo "PASS (scale $scale)"

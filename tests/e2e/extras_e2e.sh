#!/usr/bin/env bash
# The extras of `quelvarin --extra NAME` under Xvfb with no window manager,
# as a user meets them: the window takes the keyboard itself, and every
# step is checked on the screen against quelvarin-render, pixel for pixel.
#
#   extras_e2e.sh QUELVARIN QUELVARIN_RENDER colours
#       the colours forward through all six and round, back again, the
#       channel keys, then a closing key ends the program
#   extras_e2e.sh QUELVARIN QUELVARIN_RENDER checkerboard SCALE
#       the checkerboard at QT_SCALE_FACTOR=SCALE, the colour keys doing
#       nothing in it, then a left click ends the program
#
# Both start with the command line of the desktop entry's action for the
# extra, and run beside a settings file, which must be byte for byte the
# same after; no other file may appear.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
mode=$3
scale=${4:-1}

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool import compare cmp od
e2e_begin
size=800x600
start_xvfb "$size"
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
cp "$work/run/settings.dat" "$work/settings-before.dat"

# The arguments after "quelvarin" in the Exec line of desktop action $1.
action_arguments() {
  sed -n "/^\[Desktop Action $1\]/,/^\[/s/^Exec=quelvarin //p" "$(dirname "$0")/../../res/quelvarin.desktop"
}
case $mode in
colours) arguments=$(action_arguments dead-pixels) ;;
*) arguments=$(action_arguments "$mode") ;;
esac
[ "$arguments" = "--extra $mode" ] || fail "the desktop entry's action runs [$arguments], not [--extra $mode]"

export QT_SCALE_FACTOR=$scale
# shellcheck disable=SC2086 # the Exec line's words
start_quelvarin "$work/run" $arguments
# The program's one window: any window of it other than none at all.
extra=$(wait_other_window none) || { cat "$work/stderr" >&2; fail "the extra's window did not show"; }
[ "$(geometry "$extra")" = "0 0 ${size/x/ } " ] || fail "the extra's window at $(geometry "$extra")"

# The screen must show what quelvarin-render draws with these arguments.
step=0
expect_screen() {
  step=$((step + 1))
  "$render" --size "$size" "$@" "$work/expected-$step.png"
  wait_screen_matches "$work/screen.png" "$work/expected-$step.png"
}

case $mode in
colours)
  expect_screen --colour white colours
  # Forward with each of the three keys, round to white again.
  for pair in space:red Right:green n:blue space:black Right:grey n:white; do
    keys_to "$extra" "${pair%%:*}"
    expect_screen --colour "${pair#*:}" colours
  done
  # And back with both.
  for pair in Left:grey p:black Left:blue p:green Left:red p:white; do
    keys_to "$extra" "${pair%%:*}"
    expect_screen --colour "${pair#*:}" colours
  done
  keys_to "$extra" r
  expect_screen --channels gb --colour white colours
  keys_to "$extra" g n
  expect_screen --channels b --colour red colours
  keys_to "$extra" r b g
  expect_screen --colour red colours
  keys_to "$extra" q
  ;;
checkerboard)
  expect_screen checkerboard
  keys_to "$extra" space Left n
  expect_screen checkerboard
  keys_to "$extra" b
  expect_screen --channels rg checkerboard
  xdotool mousemove 400 300 click 1
  ;;
*) fail "no mode $mode" ;;
esac

wait_exit
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
expect_bytes "$work/run/settings.dat" "$work/settings-before.dat"
[ "$(ls -A "$work/run")" = settings.dat ] || fail "files appeared beside settings.dat: $(ls -A "$work/run")"
echo "PASS ($mode, scale $scale)"

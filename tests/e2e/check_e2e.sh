#!/usr/bin/env bash
# End-to-end test of `quelvarin --check`, which grabs what the desktop shows
# and compares it with what it drew.
#
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER x11 [SCALE]
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER x11-monitors
#
# `x11` runs the check under Xvfb with no window manager (at QT_SCALE_FACTOR
# SCALE, 1 unless given): the checkerboard and a pattern must be exact, with
# the count 0, the result must show over the picture until a key, the exit
# status be 0, --check-save must write the grab and the picture of its
# differences, and nothing else may be written: settings.dat stays as it was.
# `x11-monitors` checks two RandR monitors of different scales at once with
# --screen all: a line for each.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
mode=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib.sh"

# Waits up to 30 s for the program to end; sets `status`.
wait_check_exit() {
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "quelvarin --check did not end"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}

# Waits up to 30 s until the program has written $1 lines of its report to
# $work/out.
wait_report() {
  for _ in $(seq 300); do
    [ "$(wc -l <"$work/out")" -ge "$1" ] && return 0
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/out" "$work/stderr" >&2; fail "quelvarin ended before its report"; }
    sleep 0.1
  done
  cat "$work/stderr" >&2
  fail "no report after 30 s"
}

# Runs `quelvarin --check ARGS...` in folder $work/run with the standard
# output in $work/out.
start_check() {
  (cd "$work/run" && exec env "${app_env[@]}" "$quelvarin" --check "$@") >"$work/out" 2>"$work/stderr" &
  app_pid=$!
}

expect_line() {  # $1 the line number, $2 the line
  local line
  line=$(sed -n "${1}p" "$work/out")
  [ "$line" = "$2" ] || fail "line $1 of the report is '$line', not '$2'"
}

case $mode in
x11)
  scale=${4:-1}
  require_tools Xvfb xdotool import compare convert cmp
  e2e_begin
  # Options that do not go with --check are usage errors, before any window.
  for args in "--check --fullscreen" "--check --user-settings" "--check FILE" \
    "--check --extra gamma --pattern grid" "--check-save x.png" "--check --check-save" "--check=1"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$work" && "$quelvarin" $args >/dev/null 2>"$work/usage") || status=$?
    [ "$status" = 2 ] || fail "quelvarin $args ended with status $status, not 2"
    grep -q '^Usage: quelvarin' "$work/usage" || fail "quelvarin $args gave no usage"
  done
  start_xvfb
  app_env=(QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale")
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  cp "$work/run/settings.dat" "$work/settings.before"

  # The checkerboard, the check's own picture, as the desktop entry's action
  # "Check exact pixels" runs it.
  arguments=$(sed -n '/^\[Desktop Action check\]/,/^\[/s/^Exec=quelvarin //p' "$here/../../res/quelvarin.desktop")
  [ "$arguments" = "--check" ] || fail "the desktop entry's action runs [$arguments], not [--check]"
  start_check
  wait_report 1
  expect_line 1 "screen (1024 × 768, scale $scale, X11): exact, 0 of 786,432 pixels differ"
  [ "$(wc -l <"$work/out")" = 1 ] || fail "an exact check wrote more than one line: $(cat "$work/out")"
  # The result shows over the checkerboard, in the middle; the corners keep it.
  "$render" --size 1024x768 checkerboard "$work/board.png"
  sleep 0.5
  import -window root PNG24:"$work/screen.png"
  differing=$(compare -metric AE "$work/screen.png" "$work/board.png" null: 2>&1 || true)
  [ "$differing" != 0 ] || fail "the result does not show over the checkerboard"
  convert "$work/screen.png" -crop 200x200+0+0 +repage PNG24:"$work/corner.png"
  convert "$work/board.png" -crop 200x200+0+0 +repage PNG24:"$work/board-corner.png"
  [ "$(compare -metric AE "$work/corner.png" "$work/board-corner.png" null: 2>&1 || true)" = 0 ] ||
    fail "the result covers the checkerboard's corner"
  window=$(xdotool search --onlyvisible --class '^quelvarin$' | head -1)
  keys_to "$window" Escape
  wait_check_exit
  [ "$status" = 0 ] || fail "an exact check ended with status $status"

  # A pattern, with the grab saved; a click closes the result.
  start_check --pattern bars75 --check-save "$work/grab.png"
  wait_report 1
  expect_line 1 "screen (1024 × 768, scale $scale, X11): exact, 0 of 786,432 pixels differ"
  # The grab holds what quelvarin-render draws at the monitor's size. (At
  # 1.5 the full-screen window is 683 logical pixels, 1025 device pixels,
  # wide: the pattern is stretched over one column more than the monitor
  # has, and the grab holds its first 1024.)
  if [ "$scale" = 1 ]; then
    "$render" --size 1024x768 bars75 "$work/bars75.png"
    [ "$(compare -metric AE "$work/grab.png" "$work/bars75.png" null: 2>&1 || true)" = 0 ] ||
      fail "the saved grab is not the colour bars"
  fi
  [ "$(identify -format '%wx%h' "$work/grab-differences.png")" = 1024x768 ] ||
    fail "no picture of the differences beside the grab"
  sleep 0.5
  xdotool mousemove 10 10 click 1
  wait_check_exit
  [ "$status" = 0 ] || fail "an exact check of a pattern ended with status $status"

  # Nothing stored: settings.dat as it was, and no other file.
  expect_bytes "$work/run/settings.dat" "$work/settings.before"
  [ "$(ls -A "$work/run")" = settings.dat ] || fail "the check left files: $(ls -A "$work/run")"
  echo "PASS (X11, scale $scale)"
  ;;
x11-monitors)
  require_tools Xvfb xdotool xrandr
  e2e_begin
  start_xvfb 1824x768
  xrandr --setmonitor LEFT 1024/270x768/203+0+0 screen >/dev/null
  xrandr --setmonitor RIGHT 800/211x600/158+1024+0 none >/dev/null
  app_env=(QT_QPA_PLATFORM=xcb "QT_SCREEN_SCALE_FACTORS=LEFT=2;RIGHT=1.25")
  mkdir "$work/run"
  start_check --screen all --extra gamma
  wait_report 2
  expect_line 1 "LEFT (1024 × 768, scale 2, X11): exact, 0 of 786,432 pixels differ"
  expect_line 2 "RIGHT (800 × 600, scale 1.25, X11): exact, 0 of 480,000 pixels differ"
  sleep 0.5
  # A key in whichever of the two has the keyboard closes both.
  sleep 0.5
  keys_to "$(focused_window)" space
  wait_check_exit
  [ "$status" = 0 ] || fail "an exact check of both monitors ended with status $status"
  [ -z "$(ls -A "$work/run")" ] || fail "the check left files: $(ls -A "$work/run")"
  echo "PASS (X11, two monitors)"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

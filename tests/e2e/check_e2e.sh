#!/usr/bin/env bash
# End-to-end test of `quelvarin --check`, which grabs what the desktop shows
# and compares it with what it drew.
#
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER x11 [SCALE]
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER x11-monitors
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER weston
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER signals TEST_COMPOSITOR
#   check_e2e.sh QUELVARIN QUELVARIN_RENDER never-settles TEST_COMPOSITOR
#
# `x11` runs the check under Xvfb with no window manager (at QT_SCALE_FACTOR
# SCALE, 1 unless given): the checkerboard and a pattern must be exact, with
# the count 0, the result must show over the picture until a key, the exit
# status be 0, --check-save must write the grab and the picture of its
# differences, and nothing else may be written: settings.dat stays as it was.
# `x11-monitors` checks two RandR monitors of different scales at once with
# --screen all: a line for each.
# `weston`: Weston's headless back end offers no way to grab its pixels: status
# 4 and one line naming the ways tried; the result stays on the screen, and
# SIGTERM then ends the program with that status.
# `signals`: SIGTERM, SIGINT and SIGHUP while the check waits for its picture
# (the tests' compositor answers no frame callback) end it at once with status
# 4 and one line, settings.dat untouched and nothing written.
# `never-settles`: the tests' compositor holds every buffer and frame, so the
# picture never reaches the screen: one line says so within the program's
# bound, and the status is 4.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
mode=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib.sh"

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
  wait_exit 300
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
  wait_exit 300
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
  wait_exit 300
  [ "$status" = 0 ] || fail "an exact check of both monitors ended with status $status"
  [ -z "$(ls -A "$work/run")" ] || fail "the check left files: $(ls -A "$work/run")"
  echo "PASS (X11, two monitors)"
  ;;
weston)
  require_tools weston
  e2e_begin
  unset DISPLAY
  socket="quelvarin-check-$$"
  weston --backend=headless-backend.so --use-pixman --width=640 --height=480 --socket="$socket" \
    --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  trap 'kill "$weston_pid" 2>/dev/null || true; e2e_cleanup' EXIT
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston.log" >&2; fail "weston made no socket"; }
  app_env=(-u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$socket")
  mkdir "$work/run"
  start_check
  wait_report 1
  line=$(head -n 1 "$work/out")
  case $line in
  *": the check could not be made: no way to grab this desktop: tried X11's root window (the program does not show on X11); KWin's org.kde.KWin.ScreenShot2 ("*")") ;;
  *) fail "the report on Weston is '$line'" ;;
  esac
  [ "$(wc -l <"$work/out")" = 1 ] || fail "more than one line: $(cat "$work/out")"
  # The result waits on the screen; the end of the session ends it.
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || fail "the result did not stay on the screen"
  kill -TERM "$app_pid"
  wait_exit 300
  [ "$status" = 4 ] || fail "a check that could not be made ended with status $status"
  [ -z "$(ls -A "$work/run")" ] || fail "the check left files: $(ls -A "$work/run")"
  echo "PASS (Weston: no way to grab)"
  ;;
signals | never-settles)
  test_compositor=$(realpath "$4")
  e2e_begin
  unset DISPLAY
  socket="quelvarin-check-$$"
  if [ "$mode" = signals ]; then
    compositor_args=(--hold-frames)
  else
    # An output at 150 %, where the program shows its picture in a surface of
    # its own at the panel's pixels; buffers and frames are all held.
    compositor_args=(--output test-1,2000,1250,1336,835,2,180 --hold-buffers --hold-frames)
  fi
  "$test_compositor" "$socket" "${compositor_args[@]}" >"$work/compositor.out" 2>&1 &
  compositor_pid=$!
  trap 'kill "$compositor_pid" 2>/dev/null || true; e2e_cleanup' EXIT
  for _ in $(seq 100); do
    grep -q serving "$work/compositor.out" && break
    sleep 0.1
  done
  grep -q serving "$work/compositor.out" || fail "the tests' compositor did not start"
  app_env=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket")
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  cp "$work/run/settings.dat" "$work/settings.before"
  if [ "$mode" = signals ]; then
    for signal in TERM INT HUP; do
      start_check
      sleep 3
      kill -0 "$app_pid" 2>/dev/null || { cat "$work/out" "$work/stderr" >&2; fail "the check ended before SIG$signal"; }
      [ ! -s "$work/out" ] || fail "a result before the picture settled: $(cat "$work/out")"
      kill -"$signal" "$app_pid"
      wait_exit 100
      [ "$status" = 4 ] || fail "SIG$signal ended the check with status $status, not 4"
      expect_line 1 "test-1: the check could not be made: the program was ended before the result"
      [ "$(wc -l <"$work/out")" = 1 ] || fail "more than one line after SIG$signal: $(cat "$work/out")"
      expect_bytes "$work/run/settings.dat" "$work/settings.before"
      [ "$(ls -A "$work/run")" = settings.dat ] || fail "the check left files: $(ls -A "$work/run")"
      echo "PASS SIG$signal"
    done
  else
    start_check
    # The program's own bound is 15 s; the 30 s of wait_report tell a bound
    # from a hang.
    wait_report 1
    expect_line 1 "test-1: the check could not be made: the picture never settled on the screen within 15 s"
    [ "$(wc -l <"$work/out")" = 1 ] || fail "more than one line: $(cat "$work/out")"
    kill -TERM "$app_pid"
    wait_exit 100
    [ "$status" = 4 ] || fail "a picture that never settled ended the check with status $status, not 4"
    expect_bytes "$work/run/settings.dat" "$work/settings.before"
    echo "PASS (a picture that never settles)"
  fi
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

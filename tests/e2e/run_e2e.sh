#!/usr/bin/env bash
# End-to-end test of the real program under Xvfb, without a window manager.
#
#   run_e2e.sh QUELVARIN QUELVARIN_RENDER [SCALE]
#
# Starts Xvfb on a free display (1024 x 768, 24 bits), runs quelvarin in a
# fresh directory holding a settings file, checks where the main window
# opens, presses keys in the view and in the full-screen window, compares a
# screenshot of the full-screen window with quelvarin-render pixel for pixel,
# closes the program through File, Exit and checks the bytes of the settings
# file it wrote. SCALE sets QT_SCALE_FACTOR: the full-screen window must still
# cover every device pixel of the screen, 1:1.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
scale=${3:-1}

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xdotool import compare cmp od; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses; Xvfb itself refuses one that is taken.
for n in $(seq 100 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  xvfb_pid=""
done
[ -n "$xvfb_pid" ] || fail "no free X display for Xvfb"
[ "$(xdotool getdisplaygeometry)" = "1024 768" ] || fail "Xvfb screen is not 1024 x 768"

# The program's visible windows other than $1. The full-screen window has an
# empty title, so it is found by the program's window class.
other_windows() {
  xdotool search --onlyvisible --class '^quelvarin$' 2>/dev/null | grep -vx "$1" || true
}
# Waits until the visible window named $1 shows; prints its id.
wait_main_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits until a window of the program other than $1 shows; prints its id.
wait_other_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(other_windows "$1" | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
geometry() { xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | cut -d= -f2 | tr '\n' ' '; }
hex() { od -An -v -tx1 "$1" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }

# A settings file, so this is not a first run: the grid, the usual
# captions, text shown, thin lines.
cd "$work"
printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00' >settings.dat
[ "$(stat -c %s settings.dat)" = 62 ] || fail "test setup: settings.dat is not 62 bytes"

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$quelvarin" >"$work/quelvarin.log" 2>&1 &
app_pid=$!

if ! main=$(wait_main_window Quelvarin); then
  cat "$work/quelvarin.log" >&2
  xdotool search --onlyvisible --name '^Welcome$' >/dev/null 2>&1 &&
    fail "the first-run Welcome dialog showed: settings.dat was not loaded"
  fail "the main window did not show"
fi
# H = 768: the frame at (76, 76), 652 x 578; without a window manager the
# frame is the window itself.
[ "$(geometry "$main")" = "76 76 652 578 " ] || fail "main window at $(geometry "$main"), not 76 76 652 578"

# In the view: F5 colour bars 100 %, R red off, F full screen.
xdotool windowfocus --sync "$main"
xdotool key --delay 50 F5 r f
full=$(wait_other_window "$main") || fail "the full-screen window did not show"
[ "$(geometry "$full")" = "0 0 1024 768 " ] || fail "full-screen window at $(geometry "$full")"

# In full screen: L thick lines, T text off, then F10 and Alt, which
# must not close it.
xdotool windowfocus --sync "$full"
xdotool key --delay 50 l t F10 alt
sleep 0.5
[ -n "$(other_windows "$main")" ] || fail "F10 or Alt closed the full-screen window"

import -window root PNG24:"$work/screen.png"
"$render" --size 1024x768 --channels gb --thick-lines --no-text bars100 "$work/expected.png"
differing=$(compare -metric AE "$work/screen.png" "$work/expected.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the full-screen window differs from quelvarin-render in $differing pixels"

# Escape closes the full-screen window; the view stays.
xdotool key Escape
for _ in $(seq 50); do
  [ -z "$(other_windows "$main")" ] && break
  sleep 0.1
done
[ -z "$(other_windows "$main")" ] || fail "Escape did not close the full-screen window"

# File, Exit.
xdotool windowfocus --sync "$main"
xdotool key --delay 100 alt+f x
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "File, Exit did not end the program"
wait "$app_pid" || fail "quelvarin ended with status $?"
app_pid=""

# Pattern 11, the four captions as they were, text off, thick lines on.
printf '\x0b\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
[ -f settings.dat ] || fail "no settings.dat after File, Exit"
cmp -s settings.dat "$work/expected.dat" ||
  fail "settings.dat holds [$(hex settings.dat)], not [$(hex "$work/expected.dat")]"
echo "PASS (scale $scale)"

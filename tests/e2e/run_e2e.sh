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

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool import compare cmp od
e2e_begin
start_xvfb

# A settings file, so this is not a first run: the grid, the usual
# captions, text shown, thin lines.
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
[ "$(stat -c %s "$work/run/settings.dat")" = 62 ] || fail "test setup: settings.dat is not 62 bytes"

export QT_SCALE_FACTOR=$scale
start_quelvarin "$work/run"

if ! main=$(wait_main_window); then
  cat "$work/stderr" >&2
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
exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"

# Pattern 11, the four captions as they were, text off, thick lines on.
printf '\x0b\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
expect_bytes "$work/run/settings.dat" "$work/expected.dat"
echo "PASS (scale $scale)"

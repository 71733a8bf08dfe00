#!/usr/bin/env bash
# End-to-end test of the real program under Xvfb, without a window manager.
#
#   run_e2e.sh QUELVARIN QUELVARIN_RENDER [SCALE]
#
# Starts Xvfb on a free display (1024 x 768, 24 bits), runs quelvarin in a
# fresh directory holding a settings file, checks where the main window
# opens, presses keys in the view and in the full-screen window, compares
# screenshots of the full-screen window (colour bars, and the test card with
# its captions in thin and thick lines) with quelvarin-render pixel for pixel,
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
keys_to "$main" F5 r f
full=$(wait_other_window "$main") || fail "the full-screen window did not show"
[ "$(geometry "$full")" = "0 0 1024 768 " ] || fail "full-screen window at $(geometry "$full")"

# In full screen: F10 and Alt, which must not close it, then L thick lines
# and T text off. The picture shows L and T, so the window was still open
# when they came after F10 and Alt.
keys_to "$full" F10 alt l t
"$render" --size 1024x768 --channels gb --thick-lines --no-text bars100 "$work/expected.png"
wait_screen_matches "$work/screen.png" "$work/expected.png"
[ -n "$(other_windows "$main")" ] || fail "F10 or Alt closed the full-screen window"

# The test card with its captions, in thin and in thick lines: the gratings,
# the lines and the text on a real screen.
captions=(--top Quelvarin --bottom "$(printf '\xc2\xa9')Vorandelkisto")
keys_to "$full" F3 r l t
"$render" --size 1024x768 "${captions[@]}" testcard "$work/testcard.png"
wait_screen_matches "$work/screen.png" "$work/testcard.png"
keys_to "$full" l
"$render" --size 1024x768 "${captions[@]}" --thick-lines testcard "$work/testcard-thick.png"
wait_screen_matches "$work/screen.png" "$work/testcard-thick.png"

# Escape closes the full-screen window; the view stays.
keys_to "$full" Escape
wait_gone "$full" || fail "Escape did not close the full-screen window"

# File, Exit.
exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"

# The test card, the four captions as they were, text on, thick lines on.
printf '\x01\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
expect_bytes "$work/run/settings.dat" "$work/expected.dat"
echo "PASS (scale $scale)"

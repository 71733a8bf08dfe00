#!/usr/bin/env bash
# The keyboard with no window manager, as a user meets it: nothing gives a
# window the keyboard but the program itself, and the test only checks who
# has it (xdotool getwindowfocus) before it presses keys.
#
#   keyboard_e2e.sh QUELVARIN QUELVARIN_RENDER
#
# F5 and F reach the main window at start, F4 the full-screen window, L the
# view after Escape closed the full screen, Alt+H A opens the About box, and
# T reaches the view after the About box closed. The colour bars on the
# screen show F5; the settings file the program writes shows the rest.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool import compare cmp od
e2e_begin
start_xvfb
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
start_quelvarin "$work/run"
main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }

keys_to "$main" F5 f
full=$(wait_other_window "$main") || fail "F did not open the full-screen window"
"$render" --size 1024x768 bars100 "$work/bars100.png"
wait_screen_matches "$work/screen.png" "$work/bars100.png"

keys_to "$full" F4 Escape
wait_gone "$full" || fail "Escape did not close the full-screen window"
keys_to "$main" l

menu_key "$main" alt+h a
about=$(wait_window 'About quelvarin') || fail "Alt+H A did not open the About box"
keys_to "$about" Escape
wait_gone "$about" || fail "Escape did not close the About box"
keys_to "$main" t

exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
# Colour bars 75 %, the captions as they were, text off, thick lines.
printf '\x03\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
expect_bytes "$work/run/settings.dat" "$work/expected.dat"
echo "PASS"

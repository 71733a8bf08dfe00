#!/usr/bin/env bash
# The keyboard with no window manager, as a user meets it: nothing gives a
# window the keyboard but the program itself, and the test only checks who
# has it (xdotool getwindowfocus) before it presses keys.
#
#   keyboard_e2e.sh QUELVARIN QUELVARIN_RENDER [steps|fast-keys]
#
# steps (the default): F5 and F reach the main window at start, F4 the
# full-screen window, L the view after Escape closed the full screen, Alt+H A
# opens the About box, and T reaches the view after the About box closed.
# The colour bars on the screen show F5; the settings file the program
# writes shows the rest.
#
# fast-keys: keys typed faster than windows open and close, each where the
# keyboard is at that moment (F1-F9, L, A, R, G, B, F, Escape, F, Space and
# T, 40 times over, at xdotool's pace and again with no pause between keys).
# Whatever windows they leave open, the one on top has
# the keyboard: each full-screen window left open has it in turn and closes
# at Escape, until the main window has it again. Then F and Escape still
# open and close the full screen as at the start.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
case=${3:-steps}

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool import compare cmp od
e2e_begin
start_xvfb
mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
start_quelvarin "$work/run"
main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }

# The visible windows of the program and the one with the keyboard, once
# they have stayed the same for a second.
settled_windows() {
  local now last=""
  for _ in $(seq 100); do
    now="$(other_windows "$main" | tr '\n' ' ')focus $(focused_window)"
    [ "$now" = "$last" ] && { other_windows "$main"; return 0; }
    last=$now
    sleep 1
  done
  fail "the program's windows did not settle: $now"
}

if [ "$case" = fast-keys ]; then
  # Each pass types the keys 40 times over with the pause $1 (ms) between
  # keys, then closes what they left open.
  fast_keys() {
    local open top closed=0
    wait_focus "$main"
    for _ in $(seq 40); do
      xdotool key --delay "$1" F1 F2 F3 F4 F5 F6 F7 F8 F9 l a r g b f Escape f space t
    done
    while :; do
      open=$(settled_windows) || exit 1
      [ -n "$open" ] || break
      # Full-screen windows cover the whole screen: the one on top must
      # have the keyboard.
      top=$(focused_window)
      grep -qx "$top" <<<"$open" ||
        fail "full-screen windows $(tr '\n' ' ' <<<"$open")are open, but window $top has the keyboard"
      [ "$closed" -lt 80 ] || fail "Escape closed 80 full-screen windows and more are open"
      keys_to "$top" Escape
      wait_gone "$top" || fail "Escape did not close full-screen window $top"
      closed=$((closed + 1))
    done
    echo "keys $1 ms apart left $closed full-screen windows open"
  }
  # xdotool's own pace, then no pause at all.
  fast_keys 12
  fast_keys 0
  keys_to "$main" f
  full=$(wait_other_window "$main") || fail "F did not open the full-screen window"
  keys_to "$full" Escape
  wait_gone "$full" || fail "Escape did not close the full-screen window"
  wait_focus "$main"
  exit_from_menu "$main"
  [ "$status" = 0 ] || fail "quelvarin ended with status $status"
  echo "PASS"
  exit 0
fi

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

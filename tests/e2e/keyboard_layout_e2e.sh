#!/usr/bin/env bash
# Letter keys on a keyboard layout that is not Latin, in the real program
# under Xvfb: the keys count by their place on the keyboard.
#
#   keyboard_layout_e2e.sh QUELVARIN QUELVARIN_RENDER LAYOUT
#
# LAYOUT is `us`, `ru` or `change` (below). With setxkbmap LAYOUT the script presses the
# physical keys L and T in the view (thick lines, text off), F (full
# screen), G in full screen (green off), compares a screenshot with
# quelvarin-render, presses F again (which closes full screen), and checks
# the bytes of the settings file that File, Exit writes. On `ru` the keys
# carry the Cyrillic letters д, е, а and п, and act all the same.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
layout=$3

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool setxkbmap xkbcomp import compare cmp od
e2e_begin
start_xvfb

# change: the layout changes while the program runs. On ru,us the first
# Latin layout is the US one, so the key Q of a US keyboard (short i) is Q,
# no key of the view; after setxkbmap ru,fr the first Latin layout is the
# French one, which has A on that key: text off. The program must read the
# new map, not keep the one it read for the first key.
if [ "$layout" = change ]; then
  setxkbmap -layout ru,us
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  start_quelvarin "$work/run"
  main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
  # L (de) on ru,us: thick lines; Q (short i): nothing; F (a): full screen,
  # and again to close it. The full screen showing, and gone again, says
  # the program has handled these keys before the layout changes.
  keys_to "$main" Cyrillic_de Cyrillic_shorti Cyrillic_a
  full=$(wait_other_window "$main") || fail "the F key (a) did not open the full screen"
  "$render" --size 1024x768 --thick-lines grid "$work/expected.png"
  wait_screen_matches "$work/screen.png" "$work/expected.png"
  keys_to "$full" Cyrillic_a
  wait_gone "$full" || fail "the F key (a) did not close the full screen"
  setxkbmap -layout ru,fr
  setxkbmap -query | grep -x "layout: *ru,fr" >/dev/null || fail "setxkbmap did not set ru,fr"
  # The same key, now A: text off. Then F (a) opens full screen, and again
  # closes it.
  keys_to "$main" Cyrillic_shorti Cyrillic_a
  full=$(wait_other_window "$main") || fail "the F key (a) did not open the full screen after the change"
  "$render" --size 1024x768 --thick-lines --no-text grid "$work/expected.png"
  wait_screen_matches "$work/screen.png" "$work/expected.png"
  keys_to "$full" Cyrillic_a
  wait_gone "$full" || fail "the F key (a) did not close the full screen"
  setxkbmap -layout us
  exit_from_menu "$main"
  [ "$status" = 0 ] || fail "quelvarin ended with status $status"
  printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
  expect_bytes "$work/run/settings.dat" "$work/expected.dat"
  echo "PASS (layout changed while running)"
  exit 0
fi

# The symbols the layout puts on the keys L, T, F and G of a US keyboard.
case "$layout" in
us) key_l=l key_t=t key_f=f key_g=g ;;
ru) key_l=Cyrillic_de key_t=Cyrillic_ie key_f=Cyrillic_a key_g=Cyrillic_pe ;;
*) fail "unknown layout $layout" ;;
esac
setxkbmap -layout "$layout"
setxkbmap -query | grep -x "layout: *$layout" >/dev/null || fail "setxkbmap did not set $layout"
# xdotool must find each symbol on a key of the layout, or it would type it
# through a spare key of its own and the test would prove nothing. The map
# is read whole first: `grep -q` would stop reading at the first match, and
# xkbcomp, still writing, would die of SIGPIPE and fail the pipeline.
xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null || fail "xkbcomp could not read the keyboard map"
grep -qw "$key_l" "$work/keymap.xkb" || fail "no key carries $key_l on the $layout layout"

mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
start_quelvarin "$work/run"
main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }

keys_to "$main" "$key_l" "$key_t" "$key_f"
full=$(wait_other_window "$main") || fail "the F key ($key_f) did not open the full screen"

keys_to "$full" "$key_g"
"$render" --size 1024x768 --channels rb --thick-lines --no-text grid "$work/expected.png"
wait_screen_matches "$work/screen.png" "$work/expected.png"
[ -n "$(other_windows "$main")" ] || fail "the G key ($key_g) closed the full screen"

# F is no key of the full-screen window: it closes it.
keys_to "$full" "$key_f"
wait_gone "$full" || fail "the F key ($key_f) did not close the full screen"

# File, Exit, on the US layout: a layout with no Latin group has no key for
# xdotool's F and X, so it would type them through a key it remaps for the
# moment, and the program may read the map after it is put back.
setxkbmap -layout us
exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
# The grid, the usual captions, text off, thick lines.
printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
expect_bytes "$work/run/settings.dat" "$work/expected.dat"
echo "PASS ($layout)"

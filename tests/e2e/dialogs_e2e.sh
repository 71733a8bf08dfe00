#!/usr/bin/env bash
# End-to-end tests of the Welcome and Change text dialogs in the real
# program under Xvfb, each on a display of its own.
#
#   dialogs_e2e.sh QUELVARIN CASE
#
# CASE is one of
#   first-run      an empty directory: the Welcome dialog shows before any
#                  other window, Return agrees, the main window opens, and
#                  File, Exit writes the 62 bytes of a first run
#   decline        an empty directory, Welcome declined with Escape: status
#                  0, no main window ever, no file
#   change-text    F5, L, T, Options, Change text... with Hello and World,
#                  OK, File, Exit: the file holds exactly those choices
set -euo pipefail

quelvarin=$(realpath "$1")
case_name=$2

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool cmp od
e2e_begin
start_xvfb
run="$work/run"
mkdir "$run"

case "$case_name" in
first-run)
  start_quelvarin "$run"
  welcome=$(wait_window Welcome) || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
  [ -z "$(other_windows "$welcome")" ] || fail "another window shows beside the Welcome dialog"
  [ -z "$(ls -A "$run")" ] || fail "files appeared before anyone agreed: $(ls -A "$run")"
  keys_to "$welcome" Return
  main=$(wait_main_window) || fail "Return in the Welcome dialog did not open the main window"
  exit_from_menu "$main"
  [ "$status" = 0 ] || fail "quelvarin ended with status $status"
  first_run_settings >"$work/expected.dat"
  expect_bytes "$run/settings.dat" "$work/expected.dat"
  [ "$(ls -A "$run")" = settings.dat ] || fail "stray files: $(ls -A "$run")"
  ;;

decline)
  start_quelvarin "$run"
  watch_windows "$work/windows"
  welcome=$(wait_window Welcome) || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
  wait_watched "$work/windows" Welcome || fail "the window watcher never saw the Welcome dialog"
  keys_to "$welcome" Escape
  wait_exit
  [ "$status" = 0 ] || fail "declining ended the program with status $status"
  [ -z "$(ls -A "$run")" ] || fail "declining left files: $(ls -A "$run")"
  shown=$({ grep -vx Welcome "$work/windows" || true; } | sort -u | tr '\n' ' ')
  [ -z "$shown" ] || fail "windows other than Welcome showed: $shown"
  ;;

change-text)
  first_run_settings >"$run/settings.dat"
  start_quelvarin "$run"
  main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
  # F5 colour bars 100 %, L thick lines, T text off, then Options, Change text.
  keys_to "$main" F5 l t
  menu_key "$main" alt+o c
  dialog=$(wait_window 'Change text') || fail "Options, Change text... did not open the dialog"
  # The focus starts on OK; the top edit is two tab stops on, the bottom
  # edit three. Return in an edit presses the default button, OK.
  keys_to "$dialog" Tab Tab ctrl+a
  xdotool type --delay 50 Hello
  keys_to "$dialog" Tab ctrl+a
  xdotool type --delay 50 World
  keys_to "$dialog" Return
  wait_gone "$dialog" || fail "OK did not close the Change text dialog"
  exit_from_menu "$main"
  [ "$status" = 0 ] || fail "quelvarin ended with status $status"
  printf '\x0b\x00\x00\x00\x05Hello\x05World\x09Quelvarin\x0e\xa9Vorandelkisto\x00\x00\x00\x00\x01\x00\x00\x00' >"$work/expected.dat"
  expect_bytes "$run/settings.dat" "$work/expected.dat"
  ;;

*) fail "unknown case $case_name" ;;
esac
echo "PASS ($case_name)"

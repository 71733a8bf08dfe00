#!/usr/bin/env bash
# The program's start-up options, tried on the real program under Xvfb.
#
#   options_e2e.sh QUELVARIN QUELVARIN_RENDER CASE
#
# CASE is one of
#   table          good and bad command lines: exit status, the first line
#                  of standard output and of standard error, and whether a
#                  window showed; and --help names the options the man page
#                  names
#   fullscreen     --fullscreen --pattern bars75: the full-screen window
#                  shows at once, pixel for pixel quelvarin-render's image,
#                  and pattern 3 is saved at close
#   user-settings  --user-settings on a first run: the settings file goes
#                  to $HOME/.config/quelvarin/, or $XDG_CONFIG_HOME/quelvarin/,
#                  and nothing into the current folder; the folders made for
#                  it are 0700, the file 0644 under umask 022
#   missing-file   a FILE that does not open: a message box says so, and the
#                  program ends with status 1 once it is closed, the
#                  settings saved
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
case_name=$3

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool import compare cmp od
e2e_begin
start_xvfb

bars100_settings() {  # grid_settings after F5
  printf '\x0b\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00'
}
# grid_settings with the pattern code whose four bytes printf $1 writes.
settings_with_pattern() {
  printf "$1"
  grid_settings | tail -c +5
}

# run_row ARGS ENV WINDOW STATUS STDOUT STDERR [AFTER]
#   ARGS     the command line, split by the shell (eval)
#   ENV      "display" (on Xvfb) or "no-display" (DISPLAY, WAYLAND_DISPLAY
#            and QT_QPA_PLATFORM unset: the options need no window system)
#   WINDOW   "main" (the main window shows; File, Exit closes it) or "none"
#   STATUS   the exit status
#   STDOUT   the first line of standard output ("" for none)
#   STDERR   the first line of standard error ("" for none)
#   AFTER    commands that must succeed in the row's folder afterwards
# Every row starts in a fresh folder holding grid_settings, so no Welcome,
# and a file named --help.
row_number=0
failed=()
run_row() {
  local args=$1 env=$2 window=$3 expected_status=$4 expected_out=$5 expected_err=$6 after=${7:-true}
  local dir="$work/row$row_number" id out err seen
  mkdir "$dir"
  grid_settings >"$dir/settings.dat"
  echo notes >"$dir/--help"
  eval "set -- $args"
  if [ "$env" = no-display ]; then
    app_env=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  else
    app_env=(QT_QPA_PLATFORM=xcb)
  fi
  (cd "$dir" && exec env "${app_env[@]}" "$quelvarin" "$@") >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  watch_windows "$work/windows"
  if [ "$window" = main ]; then
    id=$(wait_main_window) || { cat "$work/stderr" >&2; echo "the main window did not show" >&2; return 1; }
    exit_from_menu "$id"
  else
    wait_exit
  fi
  out=$(head -n 1 "$work/stdout")
  err=$(head -n 1 "$work/stderr")
  seen=$(sort -u "$work/windows" | tr '\n' ' ')
  [ "$status" = "$expected_status" ] || { echo "exit status $status, not $expected_status" >&2; return 1; }
  [ "$out" = "$expected_out" ] || { echo "standard output begins [$out], not [$expected_out]" >&2; return 1; }
  [ "$err" = "$expected_err" ] || { echo "standard error begins [$err], not [$expected_err]" >&2; return 1; }
  if [ "$window" = none ]; then
    [ -z "$seen" ] || { echo "windows showed: $seen" >&2; return 1; }
  fi
  (cd "$dir" && eval "$after") || { echo "afterwards: $after" >&2; return 1; }
}
row() {
  row_number=$((row_number + 1))
  if (trap stop_started EXIT; run_row "$@"); then
    echo "PASS $1"
  else
    failed+=("$1")
    echo "FAIL $1" >&2
  fi
}
unchanged() { grid_settings >"$work/expected.dat" && cmp -s settings.dat "$work/expected.dat"; }
holds() { "$@" >"$work/expected.dat" && cmp -s settings.dat "$work/expected.dat"; }

usage='Usage: quelvarin [options] [FILE]'

case "$case_name" in
table)
  # Help and version: standard output, status 0, no display needed.
  row '--help' no-display none 0 "$usage" '' unchanged
  row '-h' display none 0 "$usage" '' unchanged
  row '--version' no-display none 0 'quelvarin 1.0.0' '' unchanged
  row '--help --no-such-option' no-display none 0 "$usage" '' unchanged
  # Usage errors: one line on standard error, then the usage; status 2; no
  # window and the settings untouched, with or without a display.
  row '--no-such-option' no-display none 2 '' "quelvarin: unknown option '--no-such-option'" unchanged
  row '--no-such-option' display none 2 '' "quelvarin: unknown option '--no-such-option'" unchanged
  row '-x' display none 2 '' "quelvarin: unknown option '-x'" unchanged
  row '--no-such-option --help' no-display none 2 '' "quelvarin: unknown option '--no-such-option'" unchanged
  row '--pattern' no-display none 2 '' 'quelvarin: option --pattern needs a value' unchanged
  row '--pattern bars' no-display none 2 '' \
    "quelvarin: unknown pattern 'bars': give a name (testcard grid grid-circle bars75 bars100 bars75-grey bars75-red saw sweep steps) or a pattern code" unchanged
  row '--pattern 3x' no-display none 2 '' \
    "quelvarin: unknown pattern '3x': give a name (testcard grid grid-circle bars75 bars100 bars75-grey bars75-red saw sweep steps) or a pattern code" unchanged
  row '--fullscreen=yes' no-display none 2 '' 'quelvarin: option --fullscreen takes no value' unchanged
  row '--screen ""' no-display none 2 '' "quelvarin: option --screen needs a monitor's number or name" unchanged
  row '--screen' no-display none 2 '' 'quelvarin: option --screen needs a value' unchanged
  row '--screen all' no-display none 2 '' 'quelvarin: --screen all opens full screen on every monitor: it needs --fullscreen' unchanged
  row '--extra' no-display none 2 '' 'quelvarin: option --extra needs a value' unchanged
  row '--extra plaid' no-display none 2 '' \
    "quelvarin: unknown extra 'plaid': give one of colours checkerboard checkerboard-2 gamma" unchanged
  # A character that shows nothing (here U+2060, word joiner) is written out.
  row "--extra \$'gamma\\xE2\\x81\\xA0'" no-display none 2 '' \
    "quelvarin: unknown extra 'gamma\\u{2060}': give one of colours checkerboard checkerboard-2 gamma" unchanged
  row '--extra gamma --fullscreen' no-display none 2 '' \
    'quelvarin: --extra opens only the extra, on one monitor: it takes no --fullscreen, --pattern, FILE or --screen all' unchanged
  row '--extra colours notes.txt' no-display none 2 '' \
    'quelvarin: --extra opens only the extra, on one monitor: it takes no --fullscreen, --pattern, FILE or --screen all' unchanged
  row 'one.txt two.txt' no-display none 2 '' "quelvarin: too many arguments: 'two.txt'" unchanged
  row '-platform' no-display none 2 '' 'quelvarin: option -platform needs a value' unchanged
  # A monitor that is not there is known only on the display.
  row '--screen 2' display none 2 '' "quelvarin: no monitor '2'; the monitors are: 1 'screen' (1024x768)" unchanged
  row '--extra gamma --screen 2' display none 2 '' "quelvarin: no monitor '2'; the monitors are: 1 'screen' (1024x768)" unchanged
  row '--screen HDMI-1' display none 2 '' "quelvarin: no monitor 'HDMI-1'; the monitors are: 1 'screen' (1024x768)" unchanged
  # Good command lines open the main window.
  row '--pattern bars100' display main 0 '' '' 'holds bars100_settings'
  row '--pattern=7 --screen 1' display main 0 '' '' 'holds settings_with_pattern "\\x07\\x00\\x00\\x00"'
  row '--pattern -5' display main 0 '' '' 'holds settings_with_pattern "\\xfb\\xff\\xff\\xff"'
  row '--screen screen -platform xcb' display main 0 '' '' unchanged
  row '-- --help' display main 0 '' '' unchanged
  # --help and the man page name the same options: the tags of the man
  # page's OPTIONS and the option lines of --help.
  man_page="$(dirname "$0")/../../docs/man/quelvarin.1"
  in_man=$(sed -n '/^\.SH OPTIONS/,/^\.SH [^O]/p' "$man_page" | awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' |
    sed 's/\\-/-/g' | grep -oE '(^|[ "])--?[a-z-]*' | tr -d ' "' | sort -u | tr '\n' ' ')
  in_help=$("$quelvarin" --help | sed -n '/^Options:/,/^$/p' | grep -oE '^  (-[a-z], )?--?[a-z-]*' |
    tr ',' '\n' | tr -d ' ' | sort -u | tr '\n' ' ')
  if [ -n "$in_help" ] && [ "$in_help" = "$in_man" ]; then
    echo "PASS --help and the man page name $in_help"
  else
    failed+=(help-and-man-page)
    echo "FAIL --help names [$in_help], the man page [$in_man]" >&2
  fi
  [ ${#failed[@]} -eq 0 ] || fail "${failed[*]}"
  ;;

fullscreen)
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  start_quelvarin "$work/run" --fullscreen --pattern bars75
  main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
  full=$(wait_other_window "$main") || fail "the full-screen window did not show"
  [ "$(geometry "$full")" = "0 0 1024 768 " ] || fail "full-screen window at $(geometry "$full")"
  "$render" --size 1024x768 bars75 "$work/expected.png"
  wait_screen_matches "$work/screen.png" "$work/expected.png"
  keys_to "$full" Escape
  wait_gone "$full" || fail "Escape did not close the full-screen window"
  exit_from_menu "$main"
  [ "$status" = 0 ] || fail "quelvarin ended with status $status"
  settings_with_pattern "\x03\x00\x00\x00" >"$work/expected.dat"
  expect_bytes "$work/run/settings.dat" "$work/expected.dat"
  ;;

user-settings)
  # $1: the environment's XDG_CONFIG_HOME ("" for unset); $2: where the file
  # must go.
  first_run_in() {
    local run="$work/run$1" expected_file=$2
    mkdir -p "$run" "$work/home"
    app_env=(-u XDG_CONFIG_HOME QT_QPA_PLATFORM=xcb HOME="$work/home")
    [ -z "$1" ] || app_env+=(XDG_CONFIG_HOME="$1")
    start_quelvarin "$run" --user-settings
    welcome=$(wait_window Welcome) || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
    keys_to "$welcome" Return
    main=$(wait_main_window) || fail "Return in the Welcome dialog did not open the main window"
    keys_to "$main" F5
    exit_from_menu "$main"
    [ "$status" = 0 ] || fail "quelvarin ended with status $status"
    printf '\x0b\x00\x00\x00' >"$work/expected.dat"
    first_run_settings | tail -c +5 >>"$work/expected.dat"
    expect_bytes "$expected_file" "$work/expected.dat"
    [ -z "$(ls -A "$run")" ] || fail "files in the current folder: $(ls -A "$run")"
    # The folders made for it are the user's alone; the file has the mode
    # that the umask gives any new file.
    local folder=${expected_file%/settings.dat}
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder"), not 700"
    [ "$(stat -c %a "${folder%/quelvarin}")" = 700 ] ||
      fail "${folder%/quelvarin} has mode $(stat -c %a "${folder%/quelvarin}"), not 700"
    [ "$(stat -c %a "$expected_file")" = 644 ] ||
      fail "$expected_file has mode $(stat -c %a "$expected_file"), not 644"
  }
  umask 022
  first_run_in "" "$work/home/.config/quelvarin/settings.dat"
  first_run_in "$work/config" "$work/config/quelvarin/settings.dat"
  ;;

missing-file)
  mkdir "$work/run"
  grid_settings >"$work/run/settings.dat"
  start_quelvarin "$work/run" --pattern bars100 missing.txt
  box=$(wait_window quelvarin) || { cat "$work/stderr" >&2; fail "no message box showed"; }
  sleep 0.5
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended while the box was open"
  [ -z "$(other_windows "$box")" ] || fail "another window shows beside the message box"
  keys_to "$box" Return
  wait_exit
  [ "$status" = 1 ] || fail "exit status $status, not 1"
  grep -qx "quelvarin: cannot open 'missing.txt': No such file or directory" "$work/stderr" ||
    fail "standard error: $(cat "$work/stderr")"
  bars100_settings >"$work/expected.dat"
  expect_bytes "$work/run/settings.dat" "$work/expected.dat"
  ;;

*) fail "unknown case $case_name" ;;
esac
echo "PASS $case_name"

# Shared parts of the end-to-end tests of the real program under Xvfb, with
# no window manager. Sourced by the test scripts, which run with
# `set -euo pipefail`.
#
#   e2e_begin            a fresh work directory $work, removed at exit with
#                        every process started here
#   start_xvfb [WxH]     an Xvfb of its own, 1024 x 768 x 24 unless WxH is
#                        given; sets DISPLAY
#   start_quelvarin DIR [ARGS...]
#                        runs $quelvarin in DIR; sets app_pid, its standard
#                        error goes to $work/stderr

fail() { echo "FAIL: $*" >&2; exit 1; }

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
  done
}

work=""
xvfb_pid=""
app_pid=""
watcher_pid=""
e2e_cleanup() {
  local pid
  for pid in "$watcher_pid" "$app_pid" "$xvfb_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  if [ -n "$work" ]; then
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
  fi
}

e2e_begin() {
  work=$(mktemp -d)
  trap e2e_cleanup EXIT
  # Qt keeps its runtime files here rather than in a /tmp/runtime-$USER of
  # its own that would outlive the test.
  mkdir -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"
}

# Xvfb picks a free display number itself and writes it once it is ready, so
# tests running side by side never share a display.
# $1, when given, is the screen's size WxH instead of 1024x768.
start_xvfb() {
  local size=${1:-1024x768}
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { xvfb_pid=""; break; }
    sleep 0.1
  done
  [ -s "$work/display" ] || xvfb_pid=""
  [ -n "$xvfb_pid" ] || fail "no free X display for Xvfb"
  export DISPLAY=":$(head -n 1 "$work/display")"
  [ "$(xdotool getdisplaygeometry)" = "${size/x/ }" ] || fail "Xvfb screen is not $size"
}

# openbox on the display, ready once it has announced itself; it is stopped
# with the rest at exit.
start_openbox() {
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  wm_cleanup() { kill "$wm_pid" 2>/dev/null || true; e2e_cleanup; }
  trap wm_cleanup EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep 'window id' >/dev/null || fail "openbox did not start"
}

# Runs the program in directory $1 with the arguments that follow, with the
# env arguments in the array `app_env` (by default: on the X display) and any
# command prefix in the array `as_user` (empty: as ourselves).
as_user=()
app_env=(QT_QPA_PLATFORM=xcb)
start_quelvarin() {
  local dir=$1
  shift
  (cd "$dir" && exec "${as_user[@]}" env "${app_env[@]}" "$quelvarin" "$@") 2>"$work/stderr" &
  app_pid=$!
}
# Ends what one test step started, for a step that runs in a subshell.
stop_started() {
  local pid
  for pid in "$watcher_pid" "$app_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}

# Waits up to 10 s for the program to end; sets `status` to its exit status.
wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "quelvarin did not end"
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  if [ -n "$watcher_pid" ]; then
    wait "$watcher_pid" || true
    watcher_pid=""
  fi
}

# Writes the title of every visible window of the program to $1, one line
# each time it is seen, while the program runs: a record of every window
# that showed, however briefly.
watch_windows() {
  local pid=$app_pid log=$1 id
  (
    while kill -0 "$pid" 2>/dev/null; do
      for id in $(xdotool search --onlyvisible --class '^quelvarin$' 2>/dev/null || true); do
        xdotool getwindowname "$id" 2>/dev/null || true
      done
      sleep 0.05
    done
  ) >"$log" &
  watcher_pid=$!
}

# Waits until the watcher has recorded a window titled $2 in log $1.
wait_watched() {
  for _ in $(seq 100); do
    grep -qx "$2" "$1" && return 0
    sleep 0.05
  done
  return 1
}

# The program's visible windows other than $1. The full-screen window has an
# empty title, so it is found by the program's window class.
other_windows() {
  xdotool search --onlyvisible --class '^quelvarin$' 2>/dev/null | grep -vx "$1" || true
}
# Waits until a visible window titled $1 shows; prints its id.
wait_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
wait_main_window() { wait_window Quelvarin; }
# Waits until window $1 is no longer visible.
wait_gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --class '^quelvarin$' 2>/dev/null | grep -x "$1" >/dev/null || return 0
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

# The window that has the keyboard now.
focused_window() { xdotool getwindowfocus -f 2>/dev/null || true; }
# Waits up to 5 s until window $1 has the keyboard. Nobody else hands it
# over (there is no window manager), so the program must take it itself.
wait_focus() {
  local named
  for _ in $(seq 50); do
    [ "$(focused_window)" = "$1" ] && return 0
    sleep 0.1
  done
  named=$(xdotool getwindowname "$1" 2>/dev/null || true)
  fail "window $1 (\"$named\") does not have the keyboard; window $(focused_window) has it"
}
# Presses keys in window $1, once it has the keyboard.
keys_to() {
  local window=$1
  shift
  wait_focus "$window"
  xdotool key --delay 50 "$@"
}
# Gives window $1 the keyboard as a user's click on it would. Only for steps
# where a user really has to click: everywhere else the program must take
# the keyboard itself, which wait_focus checks.
click_focus() { xdotool windowfocus --sync "$1"; }

# Opens a menu of main window $1 with key $2 (alt+f) and, once the menu has
# shown, chooses its item with key $3.
menu_key() {
  local main=$1
  keys_to "$main" "$2"
  wait_other_window "$main" >/dev/null || fail "$2 opened no menu"
  xdotool key "$3"
}

# File, Exit through the menu keys in main window $1; the program must end.
exit_from_menu() {
  menu_key "$1" alt+f x
  wait_exit
}

# Takes screenshots of the whole screen into $1 until one holds exactly the
# pixels of image $2, for up to 15 s.
wait_screen_matches() {
  local shot=$1 expected=$2 differing=""
  for _ in $(seq 60); do
    import -window root PNG24:"$shot"
    differing=$(compare -metric AE "$shot" "$expected" null: 2>&1 || true)
    [ "$differing" = 0 ] && return 0
    sleep 0.25
  done
  fail "the screen differs from $(basename "$expected") in $differing pixels"
}

# Fails unless file $1 holds exactly the bytes of file $2.
expect_bytes() {
  [ -f "$1" ] || fail "no $1"
  cmp -s "$1" "$2" || fail "$1 holds [$(hex "$1")], not [$(hex "$2")]"
}

# Settings files as the program writes them.
first_run_settings() {  # a first run closed without any change
  printf '\x01\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00'
}
grid_settings() {  # the grid, the usual captions, text shown, thin lines
  printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00'
}

#!/usr/bin/env bash
# The program ended from outside: the settings it is to save are on disk
# when it is gone.
#
#   session_end_e2e.sh QUELVARIN compositor-gone weston|kwin
#   session_end_e2e.sh QUELVARIN session-manager XSMP_MANAGER
#
# `compositor-gone` starts Weston (headless) or KWin (virtual), runs
# `quelvarin --pattern grid` over a settings.dat that holds the 100 % colour
# bars, and once the program has drawn its main window, ends the compositor
# with SIGKILL. Qt ends the program from the thread that reads the
# connection: one line says the display went away, the exit status is 1,
# and settings.dat holds the grid, with nothing else left in its folder.
#
# `session-manager` runs `quelvarin --pattern grid` the same way on Xvfb, as
# a client of XSMP_MANAGER (xsmp_manager.c), a session manager of the
# test's own. Once the main window shows, the manager asks the program to
# save itself as at a logout: when the program answers that it is done,
# settings.dat holds the grid while the program still runs. The manager
# then tells it to end, and it ends with status 0.
set -euo pipefail

mode=${2:-}
if [ "$mode" = compositor-gone ] && [ "${3:-}" = kwin ] && [ -z "${QUELVARIN_KWIN_SESSION:-}" ]; then
  # KWin wants a D-Bus session; this one is the test's own.
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is not installed (scripts/setup installs it)" >&2; exit 1; }
  exec env QUELVARIN_KWIN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

quelvarin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

bars100_settings() {
  printf '\x0b\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00'
}

compositor_pid=""
compositor_cleanup() {
  [ -n "$compositor_pid" ] && kill "$compositor_pid" 2>/dev/null || true
  e2e_cleanup
}

# Starts compositor $1 on socket $socket in $XDG_RUNTIME_DIR; sets
# compositor_pid.
start_compositor() {
  case "$1" in
  weston)
    require_tools weston
    weston --backend=headless-backend.so --use-pixman --width=640 --height=480 --socket="$socket" \
      --idle-time=0 >"$work/compositor.log" 2>&1 &
    ;;
  kwin)
    require_tools kwin_wayland
    # The binary carries file capabilities, which a sandbox may refuse to
    # run; a copy (cp drops them) runs anywhere, and must keep its name.
    mkdir -p "$work/bin"
    cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
    export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
    "$work/bin/kwin_wayland" --virtual --width 1024 --height 768 --socket "$socket" --no-lockscreen \
      --no-global-shortcuts --no-kactivities >"$work/compositor.log" 2>&1 &
    ;;
  *) fail "unknown compositor $1" ;;
  esac
  compositor_pid=$!
  for _ in $(seq 150); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && return 0
    kill -0 "$compositor_pid" 2>/dev/null || { cat "$work/compositor.log" >&2; fail "$1 did not start"; }
    sleep 0.1
  done
  fail "$1 made no socket"
}

# Waits up to 20 s until the program has drawn a frame of its own: Wayland's
# log of the requests (WAYLAND_DEBUG) shows a buffer attached to a surface.
# It draws from its event loop, so its start-up is over by then; half a
# second more leaves room for a slow machine.
wait_drawn() {
  for _ in $(seq 200); do
    grep -q -- '-> wl_surface@[0-9]*\.attach(wl_buffer@' "$work/stderr" && { sleep 0.5; return 0; }
    kill -0 "$app_pid" 2>/dev/null || { grep -v '^\[' "$work/stderr" >&2; fail "quelvarin ended before it drew"; }
    sleep 0.1
  done
  fail "quelvarin drew nothing"
}

compositor_gone() {
  local compositor=$1
  e2e_begin
  trap compositor_cleanup EXIT
  unset DISPLAY WAYLAND_DISPLAY
  socket="quelvarin-gone-$$"
  start_compositor "$compositor"
  mkdir "$work/run"
  bars100_settings >"$work/run/settings.dat"
  app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client)
  start_quelvarin "$work/run" --pattern grid
  wait_drawn
  kill -KILL "$compositor_pid"
  wait "$compositor_pid" 2>/dev/null || true
  compositor_pid=""
  wait_exit
  local said
  said=$(grep '^quelvarin:' "$work/stderr" || true)
  [ "$status" = 1 ] || { echo "$said" >&2; fail "$compositor gone: exit status $status, not 1"; }
  case "$said" in
  "quelvarin: the display went away: The Wayland connection "*) ;;
  *) fail "$compositor gone: quelvarin said [$said], not that the display went away" ;;
  esac
  grid_settings >"$work/grid.dat"
  expect_bytes "$work/run/settings.dat" "$work/grid.dat"
  [ "$(ls -A "$work/run")" = settings.dat ] || fail "$compositor gone: the folder holds $(ls -A "$work/run" | tr '\n' ' ')"
  echo "PASS $compositor gone: settings.dat holds the grid"
}

session_manager() {
  local manager=$1 line address="" main
  require_tools Xvfb xdotool
  e2e_begin
  start_xvfb
  coproc MANAGER { exec "$manager"; }
  manager_pid=$MANAGER_PID
  trap '[ -n "$manager_pid" ] && kill "$manager_pid" 2>/dev/null || true; e2e_cleanup' EXIT
  # Reads the manager's next line into `line`, within 10 s.
  manager_says() { read -r -t 10 -u "${MANAGER[0]}" line || fail "the session manager said nothing ($1)"; }
  manager_says "its address"
  address=${line#SESSION_MANAGER=}
  [ "$address" != "$line" ] && [ -n "$address" ] || fail "the session manager gave no address: [$line]"
  mkdir "$work/run"
  bars100_settings >"$work/run/settings.dat"
  app_env=(QT_QPA_PLATFORM=xcb SESSION_MANAGER="$address")
  start_quelvarin "$work/run" --pattern grid
  main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
  manager_says "the program's registration"
  [ "$line" = registered ] || fail "the session manager said [$line], not that the program registered"
  bars100_settings >"$work/bars100.dat"
  expect_bytes "$work/run/settings.dat" "$work/bars100.dat"
  echo save >&"${MANAGER[1]}"
  manager_says "the save"
  [ "$line" = saved ] || fail "the session manager said [$line] after asking the program to save"
  kill -0 "$app_pid" 2>/dev/null || fail "quelvarin ended when asked to save"
  grid_settings >"$work/grid.dat"
  expect_bytes "$work/run/settings.dat" "$work/grid.dat"
  echo die >&"${MANAGER[1]}"
  wait_exit
  [ "$status" = 0 ] || { cat "$work/stderr" >&2; fail "exit status $status, not 0, when the session manager ended it"; }
  ! grep -q '^quelvarin:' "$work/stderr" || fail "quelvarin said: $(grep '^quelvarin:' "$work/stderr")"
  expect_bytes "$work/run/settings.dat" "$work/grid.dat"
  echo "PASS the session manager's save request: settings.dat holds the grid"
}

case "$mode" in
compositor-gone) compositor_gone "${3:-}" ;;
session-manager) session_manager "$(realpath "${3:-}")" ;;
*) fail "unknown part $mode" ;;
esac

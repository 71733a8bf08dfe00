#!/usr/bin/env bash
# End-to-end test of the real program as a native Wayland client under
# sway's headless back end, at fractional output scales, with no X display.
#
#   sway_e2e.sh QUELVARIN QUELVARIN_RENDER SCALE WxH CASE...
#
# Starts sway with one output whose mode is WxH device pixels at SCALE and,
# for each CASE (a pattern name, `:thick` after it for thick lines), runs
# `quelvarin --fullscreen --pattern P` and compares grim's screenshot of the
# output, at its own device pixels, with quelvarin-render at WxH, pixel for
# pixel. sway offers no fractional-scale protocol, so the program has only
# the output's mode and logical size to go by.
#
# The CASE `check` runs `quelvarin --check`, which grabs the output through
# the desktop portal (xdg-desktop-portal, on a session bus of the test's
# own, with PipeWire), and holds its report against grim's screenshot of
# `quelvarin --extra checkerboard`. The portal's back end there is the
# test's own screencast_backend.py, which casts grim's screenshot taken
# when the cast starts: xdg-desktop-portal-wlr casts nothing from sway's
# renderer without a GPU. `check-xwayland` does the same with the program
# as an X11 client of sway's Xwayland, which sway scales up at a fractional
# scale: the report counts what differs within the X screen's size.
# `check-scaled` casts the screenshot at the output's logical size, as a
# portal that scales would: the check is not made. `check-refused` runs the
# check under xdg-desktop-portal-wlr, whose chooser declines to share the
# output. Each of these two makes the portal so for every check of the run.
#
# sway refuses to run as root; as root this script runs again as `nobody`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
rerun_unprivileged "$0" "$(realpath "$1")" "$(realpath "$2")" "${@:3}"

checks=0 xwayland=disable chooser=none cast_size=""
for case in "${@:5}"; do
  case $case in
  check) checks=1 ;;
  check-xwayland) checks=1 xwayland=enable ;;
  check-refused) checks=1 chooser=simple ;;
  check-scaled) checks=1 cast_size=$(/usr/bin/python3 -c 'import sys; w, h = sys.argv[2].split("x"); s = float(sys.argv[1]); print(f"{round(int(w) / s)}x{round(int(h) / s)}")' "$3" "$4") ;;
  esac
done
if [ "$checks" = 1 ] && [ -z "${QUELVARIN_SWAY_SESSION:-}" ]; then
  require_tools dbus-run-session
  exec env QUELVARIN_SWAY_SESSION=1 dbus-run-session -- "$0" "$@"
fi

quelvarin=$(realpath "$1")
render=$(realpath "$2")
scale=$3
size=$4
shift 4

require_tools sway swaymsg grim identify compare
[ "$checks" = 0 ] || require_tools pipewire wireplumber \
  dbus-update-activation-environment /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-wlr
e2e_begin  # XDG_RUNTIME_DIR: a fresh folder of mode 0700
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; e2e_cleanup' EXIT

# One output, no bar, an X server only for `check-xwayland`, whose display
# sway names to the programs it starts.
printf 'output HEADLESS-1 mode %s scale %s\nxwayland %s\n' "$size" "$scale" "$xwayland" >"$work/sway.config"
[ "$xwayland" = disable ] || echo "exec echo \$DISPLAY >$work/display" >>"$work/sway.config"
WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
sway_pid=$!
pids+=("$sway_pid")

socket=""
shoot() { WAYLAND_DISPLAY="$socket" grim -o HEADLESS-1 "$1"; }
for _ in $(seq 100); do
  kill -0 "$sway_pid" 2>/dev/null || { cat "$work/sway.log" >&2; fail "sway did not start"; }
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -1 || true)
  [ -n "$socket" ] && shoot "$work/probe.png" 2>/dev/null && break
  sleep 0.1
done
[ -s "$work/probe.png" ] || { cat "$work/sway.log" >&2; fail "sway takes no screenshots"; }
# (The checks hold their reports against the screenshot, whatever its size.)
[ "$checks" = 1 ] || [ "$(identify -format '%wx%h' "$work/probe.png")" = "$size" ] ||
  fail "sway's output is $(identify -format '%wx%h' "$work/probe.png") device pixels, not $size"

# The output is at the scale asked for: at scale 1 any program is exact.
ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
[ -n "$ipc" ] || fail "sway made no IPC socket"
shown_scale=$(swaymsg -s "$ipc" -r -t get_outputs |
  /usr/bin/python3 -c 'import json, sys; print(*(o["scale"] for o in json.load(sys.stdin) if o["name"] == "HEADLESS-1"))')
/usr/bin/python3 -c 'import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-6)' "${shown_scale:-0}" "$scale" ||
  fail "sway's HEADLESS-1 is at scale ${shown_scale:-none}, not $scale"

# The desktop portal, started by the session bus when first asked: with the
# test's own back end, or with the wlroots one, whose chooser declines. The
# bus knows the desktop before PipeWire starts, since PipeWire may ask for
# the portal, and the portal must find its back end when it starts.
if [ "$checks" = 1 ]; then
  if [ "$chooser" = none ]; then
    [ -x "${QUELVARIN_CAST_SOURCE:-}" ] || fail "no PipeWire source for the casts (QUELVARIN_CAST_SOURCE)"
    mkdir "$work/portals"
    printf '[portal]\nDBusName=%s\nInterfaces=%s;\nUseIn=sway\n' \
      org.freedesktop.impl.portal.desktop.quelvarintest org.freedesktop.impl.portal.ScreenCast \
      >"$work/portals/quelvarintest.portal"
    export XDG_DESKTOP_PORTAL_DIR="$work/portals"
    WAYLAND_DISPLAY="$socket" /usr/bin/python3 "$here/screencast_backend.py" HEADLESS-1 "$work" $cast_size \
      >"$work/backend.log" 2>&1 &
    pids+=($!)
  else
    mkdir -p "$XDG_CONFIG_HOME/xdg-desktop-portal-wlr"
    printf '[screencast]\nchooser_type=simple\nchooser_cmd=true\n' >"$XDG_CONFIG_HOME/xdg-desktop-portal-wlr/config"
  fi
  export XDG_CURRENT_DESKTOP=sway
  WAYLAND_DISPLAY="$socket" dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
    XDG_CONFIG_HOME XDG_RUNTIME_DIR XDG_CACHE_HOME XDG_DATA_HOME ${XDG_DESKTOP_PORTAL_DIR:+XDG_DESKTOP_PORTAL_DIR}
  if [ "$chooser" = none ]; then
    for _ in $(seq 100); do
      has_name org.freedesktop.impl.portal.desktop.quelvarintest && break
      sleep 0.1
    done
    has_name org.freedesktop.impl.portal.desktop.quelvarintest ||
      { cat "$work/backend.log" >&2; fail "the test's screen cast back end did not start"; }
  fi
  start_pipewire
  # The portal started and its screen casts offered before the program asks,
  # as in a desktop session: on a loaded machine its first start can take
  # longer than the program waits for an answer.
  portal_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
      org.freedesktop.DBus.Properties.Get string:org.freedesktop.portal.ScreenCast string:AvailableSourceTypes \
      2>/dev/null | grep 'uint32 [1-9]' >/dev/null
  }
  for _ in $(seq 60); do
    portal_up && break
    sleep 0.5
  done
  portal_up || fail "the desktop portal offers no screen casts"
fi

# sway's Xwayland display, which sway names to the programs it starts.
x_display() {
  local display=""
  for _ in $(seq 100); do
    display=$(cat "$work/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    sleep 0.1
  done
  [ -n "$display" ] || fail "sway named no X display"
  echo "$display"
}

# `quelvarin --check` where it cannot be made, with the line that says why.
check_not_made() {
  rm -rf "$work/run"
  mkdir "$work/run"
  check_then_end "$quelvarin"
  echo "quelvarin --check: $(cat "$work/out")"
  [ "$status" = 4 ] || fail "a check that cannot be made ended with status $status"
  [ "$(head -n 1 "$work/out")" = "HEADLESS-1: the check could not be made: $1" ] ||
    fail "the check says '$(head -n 1 "$work/out")'"
}

app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket")
failed=()
for case in "$@"; do
  # Each case in a process of its own, so that every case is tried and
  # reported.
  case $case in
  check) ( check_matches "desktop portal" shoot "$size" ) & ;;
  check-refused) ( check_not_made "the grab was refused: the user did not share the monitor" ) & ;;
  check-scaled)
    ( check_not_made "the desktop portal's picture is ${cast_size/x/ x } pixels, the monitor's logical size: it is scaled, so it cannot tell whether every pixel arrived" ) &
    ;;
  check-xwayland)
    (
      display=$(x_display)
      # The X screen's size, the output's logical size: the picture drawn.
      drawn=$(DISPLAY=$display xdpyinfo | sed -n 's/^  dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
      app_env=(-u WAYLAND_DISPLAY -u XDG_SESSION_TYPE DISPLAY="$display" QT_QPA_PLATFORM=xcb)
      check_matches "desktop portal" shoot "$drawn"
    ) &
    ;;
  *) ( full_screen_matches "$case" shoot "$size" ) & ;;
  esac
  wait $! || failed+=("$case")
done
[ ${#failed[@]} = 0 ] || fail "not exact at scale $scale on $size: ${failed[*]}"
echo "PASS (sway, scale $scale, $size device pixels: $*)"

#!/usr/bin/env bash
# End-to-end test of the real program as a native Wayland client under
# GNOME's mutter, headless, at GNOME's own fractional scales, with no X
# display.
#
#   mutter_e2e.sh QUELVARIN QUELVARIN_RENDER WxH PERCENT% CASE... [PERCENT% CASE...]...
#
# Starts mutter with one virtual monitor of WxH device pixels. Each PERCENT%
# sets the monitor's scale as GNOME's display settings do: the scale its
# mode offers nearest to PERCENT / 100, which on many panels is not the round
# value but the nearest that gives a whole logical size. For each CASE after
# it (a pattern name, `:thick` after it for thick lines) the test runs
# `quelvarin --fullscreen --pattern P` and compares a screenshot of the
# monitor at its own device pixels with quelvarin-render at WxH, pixel for
# pixel. mutter 43 offers no fractional-scale protocol, so the program has
# only the output's mode and logical size to go by; mutter 44 and later name
# a scale in 120ths too. The CASE `client` is the checkerboard client
# ($QUELVARIN_CHECKERBOARD_CLIENT), with no code of ours; `same-as-client`
# compares `quelvarin --extra checkerboard` with that client's screen instead
# of with quelvarin-render, for a panel where mutter shows no client's
# buffer 1:1. The CASE `check` runs `quelvarin --check` (the checkerboard,
# grabbed through mutter's screen cast) and expects the count of differing
# pixels that the test's own screenshot of `quelvarin --extra checkerboard`
# gives against quelvarin-render: "exact, 0" where that is 0, "not exact"
# with the same count elsewhere, and where the screenshot shows the picture
# a column off from some column on, a second line that names that column.
# The CASE `view` runs `quelvarin --pattern grid` and compares the main
# window's view with quelvarin-render's picture of the view.
#
# Everything runs in a D-Bus session of its own, with PipeWire and
# WirePlumber on the same bus for mutter's screen casts (mutter_dbus.py sets
# scales and takes screenshots). As root this script runs again as `nobody`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
rerun_unprivileged "$0" "$(realpath "$1")" "$(realpath "$2")" "${@:3}"

if [ -z "${QUELVARIN_MUTTER_SESSION:-}" ]; then
  require_tools dbus-run-session
  exec env QUELVARIN_MUTTER_SESSION=1 dbus-run-session -- "$0" "$@"
fi

quelvarin=$(realpath "$1")
render=$(realpath "$2")
size=$3
shift 3

require_tools mutter pipewire wireplumber gst-launch-1.0 dbus-send identify compare
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ||
  fail "python3-dbus or python3-gi is not installed (scripts/setup installs them)"
e2e_begin  # XDG_RUNTIME_DIR: a fresh folder of mode 0700
unset DISPLAY WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
# Fractional scales are an experimental feature of mutter's, set where
# GLib's keyfile settings back end reads it.
export GSETTINGS_BACKEND=keyfile
printf "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n" \
  >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"

pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; e2e_cleanup' EXIT

start_pipewire

socket="quelvarin-mutter-$$"
mutter --headless --wayland --no-x11 --wayland-display="$socket" --virtual-monitor "$size" \
  >"$work/mutter.log" 2>&1 &
mutter_pid=$!
pids+=("$mutter_pid")
for _ in $(seq 150); do
  kill -0 "$mutter_pid" 2>/dev/null || { cat "$work/mutter.log" >&2; fail "mutter did not start"; }
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && has_name org.gnome.Mutter.ScreenCast && break
  sleep 0.2
done
has_name org.gnome.Mutter.ScreenCast || { cat "$work/mutter.log" >&2; fail "mutter offers no screen casts"; }

shoot() { "$here/mutter_dbus.py" screenshot "$1" >/dev/null; }

app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket")
done_cases=() failed=() at=""
for item in "$@"; do
  if [ "$item" != "${item%\%}" ]; then
    set_to=$("$here/mutter_dbus.py" scale "${item%\%}" 2>&1) ||
      { cat "$work/mutter.log" >&2; fail "mutter did not take a scale near $item: $set_to"; }
    at="$item (scale ${set_to% *})"
    [ "${set_to#* }" = "$size" ] || fail "at $at the monitor's mode is ${set_to#* }, not $size"
    echo "GNOME's $at on $size"
    done_cases+=("$at")
    continue
  fi
  # Each case in a process of its own, so that every case is tried and
  # reported.
  if [ "$item" = same-as-client ]; then
    ( same_as_client shoot "$size" ) &
  elif [ "$item" = view ]; then
    ( view_matches shoot "$size" ) &
  elif [ "$item" = check ]; then
    ( check_matches mutter shoot "$size" ) &
  else
    ( full_screen_matches "$item" shoot "$size" ) &
  fi
  wait $! || failed+=("$item at $at")
  done_cases+=("$item")
done
[ ${#failed[@]} = 0 ] || fail "not exact on $size: ${failed[*]}"
echo "PASS (mutter, $size device pixels: ${done_cases[*]})"

#!/usr/bin/env bash
# End-to-end test of the real program as a native Wayland client under KWin's
# virtual back end, at fractional output scales, with no X display at all.
#
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER one SCALE WxH CASE...
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER two-outputs
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER rescale
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER run SCALE WxH COMMAND...
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER windowed SCALE WxH CASE...
#   kwin_e2e.sh QUELVARIN QUELVARIN_RENDER check SCALE WxH BUILD
#
# `one` starts one KWin with one output of WxH logical pixels at SCALE and,
# for each CASE (a pattern name, `:thick` after it for thick lines), runs
# `quelvarin --fullscreen --pattern P` and compares KWin's screenshot of the
# output at its own device pixels with quelvarin-render at that size, pixel
# for pixel. The CASE `view` compares the main window's view instead, where
# KWin puts it. `two-outputs` starts two outputs of 1920 x 1080 device pixels,
# sets the second to scale 1.5 with kscreen-doctor, and does the same on the
# second output with --screen naming it, and on both at once with --screen
# all. `rescale` opens full screen on one output at 1.25 and changes the
# output's scale to 1.5 under it, the mode staying 1920 x 1200. `run` runs
# COMMAND (a Qt test) as a Wayland client of a KWin with one output at
# SCALE, and passes on its exit status. `windowed` does what `one` does with
# KWin's output in a window of an Xvfb of its own (KWin's X11 back end)
# instead of on the virtual back end, and takes the screenshots from the X
# server: KWin 6 composites on its virtual back end with OpenGL only where
# there is a GPU's render node, and offers ScreenShot2 only then, while in a
# window of an X server it composites with QPainter and the X server holds
# the output's device pixels 1:1 (X11 has no scale). The `client` CASE is
# the checkerboard client that $QUELVARIN_CHECKERBOARD_CLIENT names, with no
# code of ours. `check` runs `quelvarin --check` under a KWin that checks who
# asks for screenshots, as a desktop session's does: the program of BUILD
# (a CMake build folder) installed into a prefix of its own, whose desktop
# entry KWin finds, must say "exact", 0 pixels differing; the same program
# run from the build folder, which no installed entry names, is refused
# (status 4, one line saying why).
#
# KWin's binary carries file capabilities, which a sandbox may refuse to run;
# a copy (cp drops them) runs anywhere, and it must still be called
# kwin_wayland for KWin to find its own platform plugins. Screenshots come
# from KWin's org.kde.KWin.ScreenShot2 D-Bus interface (kwin_screenshot.py),
# so everything runs inside a D-Bus session of its own.
set -euo pipefail

if [ -z "${QUELVARIN_KWIN_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session is not installed (scripts/setup installs it)" >&2; exit 1; }
  exec env QUELVARIN_KWIN_SESSION=1 dbus-run-session -- "$0" "$@"
fi

quelvarin=$(realpath "$1")
render=$(realpath "$2")
mode=$3
here=$(cd "$(dirname "$0")" && pwd)

. "$here/lib.sh"
require_tools kwin_wayland compare convert
[ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import dbus' 2>/dev/null ||
  fail "python3-dbus is not installed (scripts/setup installs it)"
e2e_begin  # XDG_RUNTIME_DIR: a fresh folder of mode 0700
unset DISPLAY WAYLAND_DISPLAY
# KWin's and Qt's configuration and caches stay in the work folder.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

kwin_pid=""
trap '[ -n "$kwin_pid" ] && kill "$kwin_pid" 2>/dev/null || true; e2e_cleanup' EXIT

socket="quelvarin-kwin-$$"
mkdir "$work/bin"
cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"

# Where KWin's outputs are: `virtual` (its virtual back end, screenshots
# through ScreenShot2) or `x11` (a window of an Xvfb of our own, which the
# screenshots come from).
backend=virtual
# Whether KWin lets anyone take screenshots (`off`), or only programs whose
# installed desktop entry names ScreenShot2 (`on`, as in a desktop session).
permission_checks=off

# Starts KWin with $1 outputs of $2 x $3 logical pixels at scale $4, and
# waits until it takes screenshots.
start_kwin() {
  local where=(--virtual) checks=(KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1)
  [ "$backend" = virtual ] || where=(--x11-display "$DISPLAY")
  [ "$permission_checks" = off ] || checks=(-u KWIN_SCREENSHOT_NO_PERMISSION_CHECKS)
  env "${checks[@]}" "$work/bin/kwin_wayland" "${where[@]}" --width "$2" \
    --height "$3" --scale "$4" --output-count "$1" --socket "$socket" --no-lockscreen \
    --no-global-shortcuts --no-kactivities >"$work/kwin.log" 2>&1 &
  kwin_pid=$!
  for _ in $(seq 150); do
    kill -0 "$kwin_pid" 2>/dev/null || { cat "$work/kwin.log" >&2; fail "kwin_wayland did not start"; }
    if [ -S "$XDG_RUNTIME_DIR/$socket" ]; then
      if [ "$permission_checks" = off ]; then
        shoot_output "$(first_output)" "$work/probe.rgb" >/dev/null 2>&1 && return 0
      else
        # The tests' screenshots are refused now: that answer is the sign
        # that ScreenShot2 is up.
        case $(shoot_output "$(first_output)" "$work/probe.rgb" 2>&1 || true) in
        *"not authorized"*) return 0 ;;
        esac
      fi
    fi
    sleep 0.2
  done
  cat "$work/kwin.log" >&2
  fail "kwin_wayland takes no screenshots"
}

# A screenshot of output $1 at its device pixels into file $2 as raw RGB
# bytes; prints its size as WIDTHxHEIGHT. On the X11 back end the one
# output's window is the X server's only one, at the top-left of a screen
# of the output's device size, so the screen is the output; until KWin's
# window shows, the screenshot fails.
shoot_output() {
  if [ "$backend" = virtual ]; then
    "$here/kwin_screenshot.py" "$1" "$2"
    return
  fi
  # KWin 6 names its window in _NET_WM_NAME alone, which xdotool's search
  # by name does not read; xwininfo does.
  xwininfo -root -children 2>/dev/null | grep '"KDE Wayland Compositor' >/dev/null || return 1
  import -window root -depth 8 "rgb:$2" || return 1
  xdotool getdisplaygeometry | tr ' ' x
}

# The outputs, one line each: NAME WIDTHxHEIGHT (device pixels) SCALE.
outputs() {
  WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland kscreen-doctor -o 2>/dev/null |
    sed 's/\x1b\[[0-9;]*m//g' |
    sed -n 's/^Output: [0-9]* \([^ ]*\) .*Modes: .*[0-9]*:\([0-9]*x[0-9]*\)@[0-9]*\*.*Scale: \([0-9.]*\).*/\1 \2 \3/p'
}
first_output() { echo "Virtual-0"; }

app_env=(-u DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_DISPLAY="$socket")

# Takes screenshots of output $1 until one shows exactly image $2 of $3
# device pixels, for up to 10 s; fails with the last count of differing
# pixels.
expect_output() {
  local output=$1 expected=$2 size=$3 what=$4 differing="no screenshot" shot_size
  for _ in $(seq 40); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "$what: quelvarin ended"; }
    if shot_size=$(shoot_output "$output" "$work/shot.rgb" 2>"$work/shot.err"); then
      [ "$shot_size" = "$size" ] || fail "$what: the screenshot of $output is $shot_size, not $size"
      differing=$(compare -metric AE -size "$size" -depth 8 "rgb:$work/shot.rgb" "$expected" null: 2>&1 || true)
      [ "$differing" = 0 ] && return 0
    fi
    sleep 0.25
  done
  fail "$what: output $output differs from quelvarin-render at $size in $differing pixels"
}

# Settings files: the grid, the usual captions, text shown, thin (or thick)
# lines.
settings_with_lines() {
  printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00'
  if [ "$1" = thick ]; then printf '\x01\x00\x00\x00'; else printf '\x00\x00\x00\x00'; fi
}

# Runs `quelvarin --fullscreen --pattern P` (with any options after the
# case) for case $1 and compares the outputs in $2 (separated by commas), of
# device size $3 each.
full_screen_case() {
  local case=$1 outputs=$2 size=$3 output
  shift 3
  local pattern=${case%%:*} lines=thin render_options=()
  [ "$case" != "${case%:thick}" ] && { lines=thick; render_options=(--thick-lines); }
  "$render" --size "$size" "${render_options[@]}" "$pattern" "$work/expected.png"
  rm -rf "$work/run"
  mkdir "$work/run"
  settings_with_lines "$lines" >"$work/run/settings.dat"
  start_quelvarin "$work/run" "$@" --fullscreen --pattern "$pattern"
  for output in ${outputs//,/ }; do
    expect_output "$output" "$work/expected.png" "$size" "quelvarin $* --fullscreen --pattern $pattern ($lines lines) on $output"
  done
  end_app
  ! grep -q '^quelvarin:' "$work/stderr" || fail "quelvarin said: $(grep '^quelvarin:' "$work/stderr")"
}

# The checkerboard client full screen on output $1 of device size $2, against
# quelvarin-render's checkerboard at that size.
client_case() {
  [ -x "${QUELVARIN_CHECKERBOARD_CLIENT:-}" ] || fail "no checkerboard client (QUELVARIN_CHECKERBOARD_CLIENT)"
  "$render" --size "$2" checkerboard "$work/expected.png"
  env "${app_env[@]}" "$QUELVARIN_CHECKERBOARD_CLIENT" >"$work/client.out" 2>"$work/stderr" &
  app_pid=$!
  expect_output "$1" "$work/expected.png" "$2" "the checkerboard client"
  end_app
  echo "the checkerboard client ($(head -1 "$work/client.out")): $2 device pixels on $1, exact"
}

# `quelvarin --pattern grid` with its main window on output $1 of device
# size $2: its view against quelvarin-render's (view_matches in lib.sh).
view_case() {
  local output=$1
  shoot_first() { shoot_output "$output" "$1.rgb" && convert -size "$2" -depth 8 "rgb:$1.rgb" "ppm:$1"; }
  view_matches shoot_first "$2"
}

case $mode in
one | windowed)
  scale=$4
  logical=$5
  shift 5
  width=${logical%x*}
  height=${logical#*x}
  device="$(awk -v w="$width" -v s="$scale" 'BEGIN { printf "%d", w * s + 0.5 }')x$(awk -v h="$height" -v s="$scale" 'BEGIN { printf "%d", h * s + 0.5 }')"
  if [ "$mode" = windowed ]; then
    require_tools Xvfb xwininfo xdotool import
    backend=x11
    start_xvfb "$device"
  fi
  start_kwin 1 "$width" "$height" "$scale"
  for case in "$@"; do
    if [ "$case" = view ]; then
      view_case "$(first_output)" "$device"
    elif [ "$case" = client ]; then
      client_case "$(first_output)" "$device"
    else
      full_screen_case "$case" "$(first_output)" "$device"
    fi
  done
  echo "PASS ($(kwin_wayland --version 2>/dev/null), $backend back end, scale $scale, $logical logical, $device device pixels: $*)"
  ;;
check)
  scale=$4
  logical=$5
  build=$6
  width=${logical%x*}
  height=${logical#*x}
  device_width=$(awk -v w="$width" -v s="$scale" 'BEGIN { printf "%d", w * s + 0.5 }')
  device_height=$(awk -v h="$height" -v s="$scale" 'BEGIN { printf "%d", h * s + 0.5 }')
  cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
  installed="$work/prefix/bin/quelvarin"
  grep -qx "Exec=$installed --user-settings" "$work/prefix/share/applications/quelvarin.desktop" ||
    fail "the installed desktop entry does not start $installed: $(grep '^Exec=' "$work/prefix/share/applications/quelvarin.desktop")"
  # KWin looks for desktop entries where the session's programs look.
  export XDG_DATA_DIRS="$work/prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  permission_checks=on
  start_kwin 1 "$width" "$height" "$scale"
  output=$(first_output)
  # Runs `$1 --check` in a fresh folder until its report is in, then ends it
  # with SIGTERM, as the session would; sets `report` and `status`.
  run_check() {
    rm -rf "$work/run"
    mkdir "$work/run"
    check_then_end "$1"
    [ -s "$work/out" ] || { cat "$work/stderr" >&2; fail "$1 --check gave no report"; }
    report=$(cat "$work/out")
    [ -z "$(ls -A "$work/run")" ] || fail "the check left files: $(ls -A "$work/run")"
  }
  run_check "$quelvarin"
  [ "$status" = 4 ] || fail "the program that no installed entry names ended with status $status, not 4: $report"
  case $report in
  "$output: the check could not be made: KWin does not let this program grab the screen:"*) ;;
  *) fail "the program that no installed entry names reported: $report" ;;
  esac
  echo "refused from the build folder: $report"
  run_check "$installed"
  expected="$output ($device_width × $device_height, scale $scale, KWin): exact, 0 of $(echo $((device_width * device_height)) | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') pixels differ"
  [ "$report" = "$expected" ] || fail "the installed program reported '$report', not '$expected'"
  [ "$status" = 0 ] || fail "an exact check ended with status $status"
  echo "PASS ($("$work/bin/kwin_wayland" --version 2>/dev/null), scale $scale: $report)"
  ;;
two-outputs)
  require_tools kscreen-doctor
  start_kwin 2 1920 1080 1
  WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland kscreen-doctor output.2.scale.1.5 >"$work/kscreen.log" 2>&1 ||
    { cat "$work/kscreen.log" >&2; fail "kscreen-doctor could not set the second output's scale"; }
  for _ in $(seq 50); do
    outputs >"$work/outputs"
    [ "$(sed -n 2p "$work/outputs" | cut -d' ' -f3)" = 1.5 ] && break
    sleep 0.2
  done
  second=$(sed -n 2p "$work/outputs")
  [ "$(echo "$second" | cut -d' ' -f3)" = 1.5 ] || fail "the second output is not at scale 1.5: $(cat "$work/outputs")"
  name=$(echo "$second" | cut -d' ' -f1)
  for case in grid-circle testcard; do
    full_screen_case "$case" "$name" 1920x1080 --screen "$name"
  done
  # Every output at once, each at its own scale.
  all=$(cut -d' ' -f1 "$work/outputs" | paste -sd,)
  for case in sweep testcard:thick; do
    full_screen_case "$case" "$all" 1920x1080 --screen all
  done
  echo "PASS (two outputs, $name at 1.5; --screen all on $all)"
  ;;
extra)
  # kwin_e2e.sh QUELVARIN QUELVARIN_RENDER extra SCALE WxH NAME: quelvarin
  # --extra NAME on one output against quelvarin-render NAME at its device size.
  start_kwin 1 "${5%x*}" "${5#*x}" "$4"
  device="$(awk -v w="${5%x*}" -v h="${5#*x}" -v s="$4" 'BEGIN { printf "%dx%d", w * s + 0.5, h * s + 0.5 }')"
  "$render" --size "$device" "$6" "$work/expected.png"
  mkdir "$work/run"
  start_quelvarin "$work/run" --extra "$6"
  expect_output "$(first_output)" "$work/expected.png" "$device" "quelvarin --extra $6"
  echo "PASS (--extra $6 at scale $4, $device device pixels)"
  ;;
rescale)
  # 1536 x 960 logical at 1.25 is a 1920 x 1200 mode, and so is 1280 x 800
  # at 1.5: full screen stays open while the output's scale changes under
  # it, and shows the test card exact at the mode's size before and after.
  require_tools kscreen-doctor
  start_kwin 1 1536 960 1.25
  "$render" --size 1920x1200 testcard "$work/expected.png"
  rm -rf "$work/run"
  mkdir "$work/run"
  settings_with_lines thin >"$work/run/settings.dat"
  start_quelvarin "$work/run" --fullscreen --pattern testcard
  expect_output "$(first_output)" "$work/expected.png" 1920x1200 "full screen at 1.25"
  WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland kscreen-doctor output.1.scale.1.5 >"$work/kscreen.log" 2>&1 ||
    { cat "$work/kscreen.log" >&2; fail "kscreen-doctor could not set the output's scale"; }
  for _ in $(seq 50); do
    [ "$(outputs | head -1 | cut -d' ' -f3)" = 1.5 ] && break
    sleep 0.2
  done
  [ "$(outputs | head -1 | cut -d' ' -f3)" = 1.5 ] || fail "the output is not at scale 1.5: $(outputs)"
  expect_output "$(first_output)" "$work/expected.png" 1920x1200 "full screen once the output is at 1.5"
  end_app
  ! grep -q '^quelvarin:' "$work/stderr" || fail "quelvarin said: $(grep '^quelvarin:' "$work/stderr")"
  echo "PASS (full screen exact at 1920 x 1200 before and after the output went from 1.25 to 1.5)"
  ;;
run)
  scale=$4
  logical=$5
  shift 5
  start_kwin 1 "${logical%x*}" "${logical#*x}" "$scale"
  status=0
  # Under the sanitizers: libwayland-client has no frame pointers, so only
  # the slow unwinder sees who made a Wayland object that was never freed.
  [ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
  env -u DISPLAY WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@" || status=$?
  exit "$status"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

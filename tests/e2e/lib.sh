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
  # A script that ends without `exit` ends with the status of its EXIT
  # trap's last command: the cleaning up never decides a test's result.
  return 0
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
# 1,234,567 for 1234567.
thousands() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

# Runs `quelvarin --check` and holds its report against the test's own
# screenshot of `quelvarin --extra checkerboard`, taken with the command
# `$2 FILE`, where the program draws the checkerboard at device size $3:
# exact with status 0 where the screenshot shows quelvarin-render's
# checkerboard, else not exact with status 3 and the screenshot's count,
# and the report names the desktop $1. Where the screenshot and the picture
# drawn differ in size (an output a row short, an X11 program on Xwayland),
# the count is that of the part both cover, from their top-left corners.
check_matches() {
  local desktop=$1 shoot=$2 drawn=$3 shot_size common outside line expected from
  rm -rf "$work/run"
  mkdir "$work/run"
  "$render" --size "$drawn" checkerboard "$work/expected.png"
  start_quelvarin "$work/run" --extra checkerboard
  sleep 2
  "$shoot" "$work/shot" || fail "no screenshot of the checkerboard"
  shot_size=$(identify -format '%wx%h' "$work/shot")
  common="$(( ${shot_size%x*} < ${drawn%x*} ? ${shot_size%x*} : ${drawn%x*} ))x$(( ${shot_size#*x} < ${drawn#*x} ? ${shot_size#*x} : ${drawn#*x} ))"
  convert "$work/shot" -crop "$common+0+0" +repage "$work/shot-common.png"
  convert "$work/expected.png" -crop "$common+0+0" +repage "$work/expected-common.png"
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/where_differs.py" "$work/shot-common.png" \
    "$work/expected-common.png" >"$work/where"
  outside=$(cut -d' ' -f1 "$work/where")
  [ "$shot_size" = "$drawn" ] || echo "the screenshot is $shot_size, the picture drawn $drawn"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  check_then_end "$quelvarin"
  line=$(head -n 1 "$work/out")
  echo "quelvarin --check: $(cat "$work/out")"
  if [ "$outside" = 0 ] && [ "$shot_size" = "$drawn" ]; then
    expected="exact, 0 of"
    [ "$status" = 0 ] || fail "an exact check ended with status $status"
  else
    expected="not exact, $(thousands "$outside") of"
    [ "$status" = 3 ] || fail "a check that is not exact ended with status $status"
  fi
  case $line in
  *", $desktop): $expected $(thousands $(( ${common%x*} * ${common#*x} ))) pixels differ") ;;
  *) fail "the check says '$line', and the test's screenshot differs in $outside pixels" ;;
  esac
  # A screenshot of another size than the picture drawn: the second line
  # says so. Where the test sees the picture a column off from some column
  # on, the second line names that column.
  if [ "$shot_size" != "$drawn" ]; then
    case $(sed -n 2p "$work/out") in
    "A size that differs: "*) ;;
    *) fail "the screenshot is $shot_size, the picture $drawn, and the check says '$(sed -n 2p "$work/out")'" ;;
    esac
    return 0
  fi
  from=$(sed -n 's/.* moved one column [a-z]* from column \([0-9]*\)\..*/\1/p' "$work/where")
  if [ -n "$from" ]; then
    case $(sed -n 2p "$work/out") in
    "A shifted column: from column $from on,"*) ;;
    *) fail "the test sees a column shifted from $from on, and the check says '$(sed -n 2p "$work/out")'" ;;
    esac
  fi
}

# The view of the main window showing the grid in the screenshot $1 (raw
# RGB) of device size $2: its rectangle, as WxH+X+Y, whether its pixels
# arrived or not. The window lies across the monitor's middle column; its
# bars are light grey, and the grid's top-left pixel is black. The window
# spans the width of its first row; the view begins on the first row below
# that which is black across most of the window, at its first black pixel;
# it is as far from the window's right edge as from its left one, and ends
# where its first column shows a colour that is not a grey, or the colour of
# the window's lowest row (its status bar).
find_view() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
width, height = (int(n) for n in sys.argv[2].split("x"))
def px(x, y):
    i = (y * width + x) * 3
    return tuple(data[i:i + 3])
def light(p):
    return min(p) >= 128 and max(p) - min(p) <= 8
def count(y, colour, a, b):
    return sum(px(x, y) == colour for x in range(a, b))
black = (0, 0, 0)
column = width // 2
first = next((y for y in range(height) if light(px(column, y))), None)
if first is None:
    sys.exit(1)
lit = [x for x in range(width) if light(px(x, first + 1))]
left, right = lit[0], lit[-1] + 1
y0 = next((y for y in range(first + 1, height) if count(y, black, left, right) > (right - left) // 2), None)
if y0 is None:
    sys.exit(1)
x0 = next(x for x in range(left, right) if px(x, y0) == black)
x1 = right - (x0 - left)
lowest = next(y for y in range(height - 1, first, -1) if light(px(column, y)))
chrome = px(column, lowest)
def shown(p):
    return p[0] == p[1] == p[2] and p != chrome
y1 = next((y for y in range(y0, height) if not shown(px(x0, y))), height)
print(f"{x1 - x0}x{y1 - y0}+{x0}+{y0}")
PY
}

# Starts `quelvarin --pattern grid`, its main window on a monitor of device
# size $2, and takes screenshots of that monitor with the command `$1 FILE
# SIZE` (any format ImageMagick reads) until the main window's view holds
# quelvarin-render's picture of the view at its size, pixel for pixel, for
# 10 s.
view_matches() {
  local shoot=$1 size=$2 differing="no screenshot" view=""
  rm -rf "$work/run"
  mkdir "$work/run"
  settings_with_lines thin >"$work/run/settings.dat"
  start_quelvarin "$work/run" --pattern grid
  for _ in $(seq 40); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "quelvarin --pattern grid ended"; }
    if "$shoot" "$work/view-shot" "$size" >/dev/null 2>&1 &&
      convert "$work/view-shot" -depth 8 "rgb:$work/view-shot.rgb" &&
      view=$(find_view "$work/view-shot.rgb" "$size"); then
      "$render" --size "${view%%+*}" --screen-width "${size%x*}" --keep-aspect grid "$work/view.png"
      differing=$(convert "$work/view-shot" -crop "$view" +repage png:- |
        compare -metric AE - "$work/view.png" null: 2>&1 || true)
      [ "$differing" = 0 ] && break
    fi
    sleep 0.25
  done
  end_app
  [ "$differing" = 0 ] || fail "the view ($view) differs from quelvarin-render in $differing pixels"
  echo "the view: $view device pixels, exact"
}

# Whether the name $1 has an owner on the session bus.
has_name() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep 'boolean true' >/dev/null
}

# Starts PipeWire and WirePlumber in $XDG_RUNTIME_DIR for the screen casts,
# their process ids added to the array `pids`.
start_pipewire() {
  pipewire >"$work/pipewire.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
    sleep 0.1
  done
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { cat "$work/pipewire.log" >&2; fail "pipewire did not start"; }
  wireplumber >"$work/wireplumber.log" 2>&1 &
  pids+=($!)
}

# Ends the program that start_quelvarin started.
end_app() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Ends what one test step started, for a step that runs in a subshell.
stop_started() {
  local pid
  for pid in "$watcher_pid" "$app_pid"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  done
}

# Runs `$1 --check` in $work/run (with `app_env`) until its report is in
# $work/out, 30 s at most, and then ends it with SIGTERM, as a session would;
# sets `status`.
check_then_end() {
  (cd "$work/run" && exec env "${app_env[@]}" "$1" --check) >"$work/out" 2>"$work/stderr" &
  app_pid=$!
  for _ in $(seq 300); do
    [ -s "$work/out" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.2
  kill -TERM "$app_pid" 2>/dev/null || true
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
}

# Waits up to 10 s (or $1 tenths of a second) for the program to end; sets
# `status` to its exit status.
wait_exit() {
  for _ in $(seq "${1:-100}"); do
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

# Compositors that refuse root (sway, mutter with PipeWire) run as a user
# who is not. When we are root, `rerun_unprivileged SCRIPT QUELVARIN RENDER
# ARGS...` copies the end-to-end scripts and the two programs into a folder
# that user can reach (the build tree may be closed to others), runs SCRIPT
# again there as `nobody` with a home of its own in that folder, removes the
# folder and exits with SCRIPT's status. Returns at once when we are not
# root, or already are the other user.
rerun_unprivileged() {
  [ "$(id -u)" = 0 ] && [ -z "${QUELVARIN_E2E_UNPRIVILEGED:-}" ] || return 0
  require_tools setpriv
  local script=$1 quelvarin=$2 render=$3 top status=0
  shift 3
  top=$(mktemp -d)
  chmod 755 "$top"
  mkdir "$top/bin" "$top/e2e"
  cp "$quelvarin" "$render" "$top/bin/"
  # The checkerboard client of the `client` cases and the test's PipeWire
  # source of the portal's screen casts, where they are given.
  if [ -n "${QUELVARIN_CHECKERBOARD_CLIENT:-}" ]; then
    cp "$QUELVARIN_CHECKERBOARD_CLIENT" "$top/bin/"
    QUELVARIN_CHECKERBOARD_CLIENT="$top/bin/$(basename "$QUELVARIN_CHECKERBOARD_CLIENT")"
  fi
  if [ -n "${QUELVARIN_CAST_SOURCE:-}" ]; then
    cp "$QUELVARIN_CAST_SOURCE" "$top/bin/"
    QUELVARIN_CAST_SOURCE="$top/bin/$(basename "$QUELVARIN_CAST_SOURCE")"
  fi
  cp "$(dirname "$script")"/*.sh "$(dirname "$script")"/*.py "$top/e2e/" 2>/dev/null || true
  chmod -R a+rX "$top/bin" "$top/e2e"
  mkdir -m 700 "$top/home"
  chown nobody:nogroup "$top/home"
  # A process group of its own (job control on for this one job), so that
  # a stop ends everything it started, whoever their parent is by then.
  set -m
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
    -u XDG_DATA_HOME HOME="$top/home" TMPDIR="$top/home" QUELVARIN_E2E_UNPRIVILEGED=1 \
    QUELVARIN_CHECKERBOARD_CLIENT="${QUELVARIN_CHECKERBOARD_CLIENT:-}" QUELVARIN_CAST_SOURCE="${QUELVARIN_CAST_SOURCE:-}" \
    "$top/e2e/$(basename "$script")" "$top/bin/$(basename "$quelvarin")" \
    "$top/bin/$(basename "$render")" "$@" &
  local child=$!
  set +m
  trap 'kill -TERM -- "-$child" 2>/dev/null' TERM INT
  wait "$child" || status=$?
  wait "$child" 2>/dev/null || true
  rm -rf "$top"
  exit "$status"
}

# A settings file: the grid, the usual captions, text shown, and thin lines,
# or thick ones when $1 is `thick`.
settings_with_lines() {
  printf '\x02\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00'
  if [ "$1" = thick ]; then printf '\x01\x00\x00\x00'; else printf '\x00\x00\x00\x00'; fi
}

# Runs `quelvarin --fullscreen --pattern P` for case $1 (a pattern name,
# `:thick` after it for thick lines; `extra=NAME` for `quelvarin --extra
# NAME`; `client` for the checkerboard client that
# $QUELVARIN_CHECKERBOARD_CLIENT names, which shows what the compositor
# makes of a buffer of the mode's size with no code of ours) in a fresh
# folder, and takes
# screenshots with the command `$2 FILE` (it writes a picture that
# ImageMagick reads, in any format) until one holds exactly the pixels of
# quelvarin-render at device size $3, for 60 s after the program started
# (however long a screenshot takes, one is taken). Fails with
# the size of the last screenshot or its count of differing pixels, and when
# the program says anything of its own on standard error.
full_screen_matches() {
  local case=$1 shoot=$2 size=$3 differing="" result="gives no screenshot" shot_size=""
  local pattern=${case%%:*} lines=thin render_options=() what
  [ "$case" != "${case%:thick}" ] && { lines=thick; render_options=(--thick-lines); }
  rm -rf "$work/run"
  mkdir "$work/run"
  settings_with_lines "$lines" >"$work/run/settings.dat"
  if [ "$case" = client ]; then
    [ -x "${QUELVARIN_CHECKERBOARD_CLIENT:-}" ] || fail "no checkerboard client (QUELVARIN_CHECKERBOARD_CLIENT)"
    "$render" --size "$size" checkerboard "$work/expected.png"
    (cd "$work/run" && exec env "${app_env[@]}" "$QUELVARIN_CHECKERBOARD_CLIENT") \
      >"$work/client.out" 2>"$work/stderr" &
    app_pid=$!
    what="the checkerboard client"
  elif [ "${case#extra=}" != "$case" ]; then  # extra=NAME: quelvarin --extra NAME
    "$render" --size "$size" "${case#extra=}" "$work/expected.png"
    start_quelvarin "$work/run" --extra "${case#extra=}"
    what="quelvarin --extra ${case#extra=}"
  else
    "$render" --size "$size" "${render_options[@]}" "$pattern" "$work/expected.png"
    start_quelvarin "$work/run" --fullscreen --pattern "$pattern"
    what="quelvarin --fullscreen --pattern $pattern ($lines lines)"
  fi
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "$what ended"; }
    rm -f "$work/shot"
    if "$shoot" "$work/shot" 2>"$work/shot.err" && [ -s "$work/shot" ]; then
      shot_size=$(identify -format '%wx%h' "$work/shot")
      if [ "$shot_size" = "$size" ]; then
        differing=$(compare -metric AE "$work/shot" "$work/expected.png" null: 2>&1 || true)
        [ "$differing" = 0 ] && break
        result="differs from quelvarin-render at $size in $differing pixels"
        cp "$work/shot" "$work/last-differing"
      else
        result="is $shot_size in the screenshot, not $size"
      fi
    fi
    sleep 0.25
  done
  end_app
  [ "$case" != client ] || what="$what ($(head -1 "$work/client.out"))"
  if [ "$differing" != 0 ] && [ -s "$work/last-differing" ]; then
    result="$result ($(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/where_differs.py" \
      "$work/last-differing" "$work/expected.png" 2>&1))"
  fi
  rm -f "$work/last-differing"
  [ "$differing" = 0 ] ||
    fail "$what: the output $result$([ -s "$work/shot.err" ] && echo " ($(head -c 300 "$work/shot.err"))")"
  ! grep -q '^quelvarin:' "$work/stderr" || fail "$what: quelvarin said: $(grep '^quelvarin:' "$work/stderr")"
  echo "$what: $size device pixels, exact"
}

# Where the compositor itself shows no client's buffer 1:1: runs the
# checkerboard client ($QUELVARIN_CHECKERBOARD_CLIENT) full screen and keeps
# its screenshot, taken with the command `$1 FILE` once two in a row agree
# at device size $2, then runs `quelvarin --extra checkerboard` and takes
# screenshots until one holds exactly the client's pixels, for 30 s: the
# program shows what a client of a few lines shows, so what differs from
# quelvarin-render is the compositor's doing.
same_as_client() {
  local shoot=$1 size=$2 differing="" previous="" shot_size
  [ -x "${QUELVARIN_CHECKERBOARD_CLIENT:-}" ] || fail "no checkerboard client (QUELVARIN_CHECKERBOARD_CLIENT)"
  rm -rf "$work/run"
  mkdir "$work/run"
  (cd "$work/run" && exec env "${app_env[@]}" "$QUELVARIN_CHECKERBOARD_CLIENT") \
    >"$work/client.out" 2>"$work/stderr" &
  app_pid=$!
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "the checkerboard client ended"; }
    rm -f "$work/shot"
    if "$shoot" "$work/shot" 2>/dev/null && [ -s "$work/shot" ]; then
      shot_size=$(identify -format '%wx%h' "$work/shot")
      if [ "$shot_size" = "$size" ] && [ -n "$previous" ] &&
        [ "$(compare -metric AE "$work/shot" "$previous" null: 2>&1 || true)" = 0 ]; then
        break
      fi
      [ "$shot_size" = "$size" ] && { cp "$work/shot" "$work/client-shot"; previous="$work/client-shot"; }
    fi
    sleep 0.25
  done
  end_app
  [ -n "$previous" ] || fail "no screenshot of the checkerboard client at $size"
  "$render" --size "$size" checkerboard "$work/expected.png"
  local client_differs
  client_differs=$(/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/where_differs.py" "$previous" "$work/expected.png")
  start_quelvarin "$work/run" --extra checkerboard
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "quelvarin --extra checkerboard ended"; }
    rm -f "$work/shot"
    if "$shoot" "$work/shot" 2>/dev/null && [ -s "$work/shot" ] &&
      [ "$(identify -format '%wx%h' "$work/shot")" = "$size" ]; then
      differing=$(compare -metric AE "$work/shot" "$previous" null: 2>&1 || true)
      [ "$differing" = 0 ] && break
    fi
    sleep 0.25
  done
  end_app
  [ "$differing" = 0 ] ||
    fail "quelvarin --extra checkerboard differs from the checkerboard client's screen in ${differing:-all} pixels"
  echo "quelvarin --extra checkerboard: the checkerboard client's very pixels at $size; against quelvarin-render both show: $client_differs"
}

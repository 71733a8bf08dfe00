#!/usr/bin/env bash
# Full screen on every monitor at once (--screen all) under Xvfb with no
# window manager: one X screen split into two RandR monitors, LEFT 1024 x 768
# and RIGHT 800 x 600 beside it.
#
#   monitors_e2e.sh QUELVARIN QUELVARIN_RENDER [SCALE_FACTORS]
#
# SCALE_FACTORS, when given, is Qt's QT_SCREEN_SCALE_FACTORS (such as
# "LEFT=2;RIGHT=1.25"): monitors of different scales. Either way each
# monitor must show quelvarin-render's image at its own size in device
# pixels, pixel for pixel; a key changes what both show, Escape closes both,
# and the settings are saved as ever.
set -euo pipefail

quelvarin=$(realpath "$1")
render=$(realpath "$2")
factors=${3:-}

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool xrandr import compare convert cmp od
e2e_begin
start_xvfb 1824x768
xrandr --setmonitor LEFT 1024/270x768/203+0+0 screen >/dev/null
xrandr --setmonitor RIGHT 800/211x600/158+1024+0 none >/dev/null

# Takes screenshots until the region WxH+X+Y of the screen holds exactly the
# pixels of image $2, for each pair of arguments ($1 region, $2 image), for
# up to 15 s.
wait_monitors_match() {
  local differing="" all region expected args=("$@") i
  for _ in $(seq 60); do
    import -window root PNG24:"$work/screen.png"
    all=""
    for ((i = 0; i < ${#args[@]}; i += 2)); do
      region=${args[i]} expected=${args[i + 1]}
      convert "$work/screen.png" -crop "$region" +repage PNG24:"$work/region.png"
      differing=$(compare -metric AE "$work/region.png" "$expected" null: 2>&1 || true)
      [ "$differing" = 0 ] || all+=" $region: $differing pixels differ from $(basename "$expected");"
    done
    [ -z "$all" ] && return 0
    sleep 0.25
  done
  fail "$all"
}

# The images at each monitor's device size.
expect_pattern() {  # $1 name, then quelvarin-render's options
  local name=$1
  shift
  "$render" --size 1024x768 "$@" "$work/left-$name.png"
  "$render" --size 800x600 "$@" "$work/right-$name.png"
}
expect_pattern testcard testcard
expect_pattern no-red --channels gb testcard
expect_pattern bars100 --channels gb bars100

mkdir "$work/run"
grid_settings >"$work/run/settings.dat"
app_env=(QT_QPA_PLATFORM=xcb)
[ -z "$factors" ] || app_env+=(QT_SCREEN_SCALE_FACTORS="$factors")
start_quelvarin "$work/run" --screen all --fullscreen --pattern testcard
main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }

# Two full-screen windows, one over each monitor in its device pixels.
for _ in $(seq 100); do
  [ "$(other_windows "$main" | wc -l)" -ge 2 ] && break
  sleep 0.1
done
full=$(other_windows "$main")
[ "$(echo "$full" | wc -l)" = 2 ] || fail "full-screen windows: [$full]"
places=$(for id in $full; do geometry "$id"; echo; done | sort)
[ "$places" = "$(printf '0 0 1024 768 \n1024 0 800 600 ')" ] || fail "full-screen windows at [$places]"
wait_monitors_match 1024x768+0+0 "$work/left-testcard.png" 800x600+1024+0 "$work/right-testcard.png"

# The keyboard is on one of them; a key there changes both.
focus=$(focused_window)
echo "$full" | grep -qx "$focus" || fail "window $focus has the keyboard, not a full-screen window"
keys_to "$focus" r
wait_monitors_match 1024x768+0+0 "$work/left-no-red.png" 800x600+1024+0 "$work/right-no-red.png"
# So does a key in the other one, once it has the keyboard.
other=$(echo "$full" | grep -vx "$focus")
click_focus "$other"
keys_to "$other" F5
wait_monitors_match 1024x768+0+0 "$work/left-bars100.png" 800x600+1024+0 "$work/right-bars100.png"

# Escape in one closes both; the main window has the keyboard again.
keys_to "$other" Escape
for id in $full; do wait_gone "$id" || fail "Escape did not close full-screen window $id"; done

# The main window moved to the other monitor draws its view anew, at that
# monitor's scale and for that monitor's width (the Saw has two lines for
# each pixel across the screen). The view spans the window's width between
# the toolbar and the status bar; with the full colour bars in all three
# channels its first column is white from top to bottom, the longest white
# run in that column.
view_rect() {  # prints WxH+X+Y of the view in screenshot $1, window at $2 $3 $4 $5
  local shot=$1 x=$2 y=$3 w=$4 h=$5 top
  convert "$shot" -crop "1x$h+$((x + 1))+$y" +repage -depth 8 txt:- |
    awk -v w="$w" -v x="$x" -v y="$y" '
      /^0,/ { split($1, at, "[,:]"); row = at[2]
              if ($3 == "#FFFFFF") { if (start < 0) start = row; len = row - start + 1
                                     if (len > best) { best = len; top = start } }
              else start = -1 }
      BEGIN { start = -1; best = 0 }
      END { if (best > 0) printf "%dx%d+%d+%d\n", w, best, x, y + top }'
}
xdotool windowmove "$main" 1024 0
keys_to "$main" r F5
matched=""
for _ in $(seq 60); do
  read -r wx wy ww wh <<<"$(geometry "$main")"
  import -window root PNG24:"$work/screen.png"
  rect=$(view_rect "$work/screen.png" "$wx" "$wy" "$ww" "$wh")
  if [ "$wx" = 1024 ] && [ -n "$rect" ]; then
    size=${rect%%+*}
    [ -f "$work/view-$size.png" ] || "$render" --keep-aspect --size "$size" --screen-width 800 bars100 "$work/view-$size.png"
    convert "$work/screen.png" -crop "$rect" +repage PNG24:"$work/region.png"
    if [ "$(compare -metric AE "$work/region.png" "$work/view-$size.png" null: 2>&1 || true)" = 0 ]; then
      matched=$rect
      break
    fi
  fi
  sleep 0.25
done
[ -n "$matched" ] || fail "the view on the other monitor (last seen at $rect) is not the colour bars at its size"
keys_to "$main" F8
"$render" --keep-aspect --size "${matched%%+*}" --screen-width 800 saw "$work/view-saw.png"
wait_monitors_match "$matched" "$work/view-saw.png"

exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
{ printf '\x06\x00\x00\x00'; grid_settings | tail -c +5; } >"$work/expected.dat"
expect_bytes "$work/run/settings.dat" "$work/expected.dat"

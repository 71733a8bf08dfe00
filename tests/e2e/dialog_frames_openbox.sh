#!/usr/bin/env bash
# The dialogs' frames under a window manager that decorates them: Debian's
# openbox on Xvfb. The Welcome dialog of a first run (which has no owner
# window), About and Change text each ask for a title bar with a close
# button only: their Motif hints offer close but neither minimise nor
# maximise, and ask for a title bar without those buttons; and the window
# manager, which reads the fixed size, offers neither maximise nor resize
# (_NET_WM_ALLOWED_ACTIONS). Openbox 3.6 itself still draws minimise and
# maximise buttons on every dialog, whatever its hints say (maximise then
# does nothing), so the drawn buttons are not checked here.
#
#   dialog_frames_openbox.sh QUELVARIN
set -euo pipefail

quelvarin=$(realpath "$1")

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool xprop openbox
e2e_begin
start_xvfb

start_openbox

# What the window manager lets the user do with window $1.
actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' '; }
# The window's Motif hints: flags, functions, decorations (as numbers).
motif_hints() { xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ' ' | cut -d, -f1-3 | tr ',' ' '; }
# Dialog $2 shows as window $1 with a close button only. Openbox draws the
# title bar's buttons that the Motif decorations ask for (minimise 0x20,
# maximise 0x40; 0x1 is all of them), and offers the actions that the Motif
# functions and the window's fixed size leave (close 0x20; minimise 0x8,
# maximise 0x10; 0x1 is all of them).
check_frame() {
  local id=$1 name=$2 allowed="" action flags functions decorations
  for _ in $(seq 50); do
    allowed=$(actions "$id")
    [ -n "$allowed" ] && break
    sleep 0.1
  done
  [ -n "$allowed" ] || fail "the window manager sets no allowed actions on $name"
  case ",$allowed," in *,_NET_WM_ACTION_CLOSE,*) ;; *) fail "$name cannot be closed: $allowed" ;; esac
  for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
    case ",$allowed," in *,_NET_WM_ACTION_$action,*) fail "$name allows $action: $allowed" ;; esac
  done
  read -r flags functions decorations <<<"$(motif_hints "$id")"
  [ -n "$decorations" ] || fail "$name has no Motif hints"
  (( (flags & 3) == 3 )) || fail "$name's Motif hints set neither functions nor decorations: $flags"
  (( (functions & 0x20) && !(functions & 0x19) )) ||
    fail "$name's Motif functions $functions are not close without minimise and maximise"
  (( (decorations & 0x08) && !(decorations & 0x61) )) ||
    fail "$name's Motif decorations $decorations are not a title bar without minimise and maximise"
  echo "PASS $name: functions $functions, decorations $decorations, actions $allowed"
}

mkdir "$work/run"
start_quelvarin "$work/run"
welcome=$(wait_window Welcome) || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
check_frame "$welcome" Welcome
keys_to "$welcome" Return

main=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
menu_key "$main" alt+h a
about=$(wait_window "About quelvarin") || fail "the About box did not show"
check_frame "$about" About
keys_to "$about" Escape
wait_gone "$about" || fail "the About box did not close"

menu_key "$main" alt+o c
change=$(wait_window "Change text") || fail "the Change text dialog did not show"
check_frame "$change" "Change text"
keys_to "$change" Escape
wait_gone "$change" || fail "the Change text dialog did not close"

exit_from_menu "$main"
[ "$status" = 0 ] || fail "quelvarin ended with status $status"
echo "PASS"

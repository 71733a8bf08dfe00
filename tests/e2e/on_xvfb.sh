#!/usr/bin/env bash
# Runs a program of the tests on an X server of its own, Xvfb with no window
# manager, on Qt's X11 platform, and ends with its exit status.
#
#   on_xvfb.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool xset xkbcomp
e2e_begin
start_xvfb
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"

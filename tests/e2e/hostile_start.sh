#!/usr/bin/env bash
# Hostile starts of the real program under Xvfb: a settings.dat that is no
# ordinary file, damaged, huge or unreadable; links and folders that another
# user planted on the way to it; a read-only current directory; a disk that
# fails; no display or one that cannot be reached; a file named on the
# command line; the program ended by a signal or by its display going away.
#
#   hostile_start.sh QUELVARIN [table | lone-display | early-end] [FAILING_IO_LIBRARY]
#
# FAILING_IO_LIBRARY (the table needs it) is preloaded into the program to
# make reads, folder syncs and the setting of access control lists fail as on
# a failing disk (failing_io.cpp).
#
# Each row of the table runs the program once in a fresh directory and
# checks the windows that show, the exit status, the program's own lines on
# standard error, and what is left in the directory.
set -euo pipefail

quelvarin=$(realpath "$1")
part=${2:-table}
failing_io=${3:+$(realpath "$3")}

. "$(dirname "$0")/lib.sh"
require_tools Xvfb xdotool cmp od mkfifo import truncate /usr/bin/time setfacl getfacl
case "$part" in table | lone-display | early-end) ;; *) fail "unknown part $part" ;; esac
[ "$part" != table ] || [ -f "$failing_io" ] || fail "the table needs the failing-disk library"
e2e_begin
start_xvfb
x_display=$DISPLAY

# --- Settings files and checks used in the table ---------------------------

# Pattern 11 after F5, everything else as in grid_settings.
bars100_settings() {
  printf '\x0b\x00\x00\x00\x09Quelvarin\x0e\xa9Vorandelkisto\x09Quelvarin\x0e\xa9Vorandelkisto\x01\x00\x00\x00\x00\x00\x00\x00'
}
# Whether file $1 holds exactly what function $2 prints.
holds() {
  "$2" >"$work/expected.dat"
  [ -f "$1" ] && [ ! -L "$1" ] || { echo "$1 is not a plain file" >&2; return 1; }
  cmp -s "$1" "$work/expected.dat" ||
    { echo "$1 holds [$(head -c 80 "$1" | od -An -v -tx1 | tr -s ' \n' ' ')...]" >&2; return 1; }
}
# Whether the directory holds exactly the names given.
only() {
  local listed
  listed=$(ls -A | tr '\n' ' ')
  [ "$listed" = "$* " ] || { echo "the directory holds: $listed" >&2; return 1; }
}
# A display number nothing listens on.
free_display() {
  local n
  for n in $(seq 999 -1 900); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
    echo ":$n"
    return 0
  done
  return 1
}
unreachable=$(free_display) || fail "no free display number for the unreachable-display row"

# Rows that need a file the program may not read run as an unprivileged
# user when we are root (root reads any file). That user must be able to run
# the program, so it runs a copy of it in a folder of its own (the build
# tree may be closed to others), and must reach the display. A row that
# cannot run that way fails.
unprivileged=()
if [ "$(id -u)" = 0 ]; then
  unprivileged=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 711 "$work"
  mkdir -m 755 "$work/bin"
  cp "$quelvarin" "$work/bin/quelvarin"
  chmod 755 "$work/bin/quelvarin"
  mkdir -m 700 "$work/nobody-home"
  chown nobody:nogroup "$work/nobody-home"
  "${unprivileged[@]}" test -x "$work/bin/quelvarin" ||
    fail "nobody cannot run $work/bin/quelvarin"
  "${unprivileged[@]}" env DISPLAY="$x_display" xdotool getdisplaygeometry >/dev/null 2>&1 ||
    fail "nobody cannot reach the display $x_display"
fi
# Runs the row as a user who cannot read file $1.
as_nobody() {
  if [ ${#unprivileged[@]} -gt 0 ]; then
    chown -R nobody:nogroup .
    as_user=("${unprivileged[@]}")
    quelvarin="$work/bin/quelvarin"
    app_env+=(HOME="$work/nobody-home" XDG_RUNTIME_DIR="$work/nobody-home")
  fi
  ! "${as_user[@]}" cat "$1" >/dev/null 2>&1 || fail "the program's user can read $1"
}

# Rows where another user lays a trap for root: root runs the program,
# `nobody` plants the links and folders (run_row's PREPARE calls `plant`).
# They point at root's folder `victim`, whose two files must keep their bytes
# and mode.
plant() { "${unprivileged[@]}" "$@"; }
make_victim() {
  mkdir -m 755 victim
  grid_settings >victim/settings.dat
  echo 'keep me' >victim/important.conf
  chmod 640 victim/settings.dat victim/important.conf
}
victim_kept() {
  holds victim/settings.dat grid_settings && [ "$(stat -c %a victim/settings.dat)" = 640 ] &&
    [ "$(cat victim/important.conf)" = 'keep me' ] && [ "$(stat -c %a victim/important.conf)" = 640 ] &&
    [ "$(ls -A victim | tr '\n' ' ')" = 'important.conf settings.dat ' ]
}

# A disk that fails the program: $1 is a FAILING_IO_ setting (failing_io.cpp).
# The library is loaded before the sanitizers' runtime, which they allow
# when told.
failing_disk() {
  app_env+=(LD_PRELOAD="$failing_io" "$1"
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
}

# An X server for this row alone, which the row may end: the program and the
# row's own steps use it.
row_xvfb=""
own_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/row-display" >/dev/null 2>&1 &
  row_xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/row-display" ] && break
    sleep 0.1
  done
  [ -s "$work/row-display" ] || fail "no free X display for the row"
  export DISPLAY=":$(head -n 1 "$work/row-display")"
  app_env+=(DISPLAY="$DISPLAY")
}

# A root folder (the current one by default) that its group may write to,
# the group being the one of the user who plants (nobody's nogroup): another
# user's group, not root's own.
shared_group_folder() {
  chmod 775 "${1:-.}"
  chgrp nogroup "${1:-.}"
}

# Waits up to 10 s until main window $1 shows the 100 % bars (F5): eight
# pixels side by side in the left eighth of the window, at half its height,
# white. The grid, which these rows start with, has only thin lines there.
# A signal or the end of the display must come after the key has been
# seen, or nothing had changed yet.
wait_bars100() {
  local X Y WIDTH HEIGHT white
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
    white=$(import -window root -crop "8x1+$((X + WIDTH / 16))+$((Y + HEIGHT / 2))" -depth 8 txt:- 2>/dev/null |
      grep -c '#FFFFFF' || true)
    [ "$white" = 8 ] && return 0
    sleep 0.2
  done
  return 1
}

# Whether the peak memory that /usr/bin/time wrote to $1 (in KiB) is below
# 100 MB. Under AddressSanitizer, whose shadow memory and quarantine of freed
# blocks come on top of the program's own, the bound is 500 MB: still far
# below what reading a gibibyte takes.
# (ldd's whole output is read first: under pipefail, grep -q leaving early
# could end ldd by SIGPIPE and fail the pipeline on a match.)
peak_limit=102400
case "$(ldd "$quelvarin" 2>/dev/null || true)" in
  *libasan*) peak_limit=512000 ;;
esac
peak_below_100_mb() {
  local peak
  peak=$(tail -n 1 "$1")
  echo "peak memory: $peak KiB (at most $peak_limit)"
  [ "$peak" -lt "$peak_limit" ]
}

# --- One row ----------------------------------------------------------------

# run_row NAME PREPARE WINDOWS STATUS STDERR AFTER
#   PREPARE  commands run in the empty row directory; may set `args` (the
#            command line), `app_env` (env arguments for the program) or call
#            as_nobody
#   WINDOWS  what shows, in order: "welcome" (the Welcome dialog with no
#            other window; Return agrees), "main" (the main window; File,
#            Exit closes it), "main+F5" (the same, F5 first), "main+F5+END"
#            (F5, then the program is ended by END instead: "TERM" or "HUP"
#            sends that signal, "about+TERM" opens Help, About first,
#            "xgone" ends the row's own X server; "HUP-ignored" sends SIGHUP,
#            which must not end it, and File, Exit then closes it), "box" (a message box with
#            no other window; Return closes it), "welcome+TERM" (the Welcome dialog, then
#            SIGTERM), "signalled" (the main window may show; a signal from the
#            row's own runner ends the program), "none", or "none-10s" (nothing
#            shows, and the program still runs after 9 s)
#   STATUS   the exit status
#   STDERR   a fragment of each line the program writes on standard error
#            ("quelvarin: ..."), one per line of STDERR, in order; empty for
#            no such line; no byte ESC may reach standard error
#   AFTER    commands that must succeed in the row directory afterwards
run_row() {
  local name=$1 prepare=$2 windows=$3 expected_status=$4 expected_stderr=$5 after=$6
  local dir="$work/rows/$name" step id lines seen
  mkdir -p "$dir"
  cd "$dir"
  args=()
  as_user=()
  app_env=(QT_QPA_PLATFORM=xcb)
  eval "$prepare"
  # Any crash would leave a core file here.
  ulimit -c unlimited 2>/dev/null || true

  start_quelvarin "$dir" "${args[@]}"
  watch_windows "$work/windows"
  for step in $windows; do
    case "$step" in
    welcome)
      id=$(wait_window Welcome) || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
      [ -z "$(other_windows "$id")" ] || fail "another window shows beside the Welcome dialog"
      wait_watched "$work/windows" Welcome || fail "the window watcher did not see the Welcome dialog"
      keys_to "$id" Return
      ;;
    main | main+F5)
      id=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
      [ "$step" = main ] || keys_to "$id" F5
      exit_from_menu "$id"
      ;;
    main+F5+*)
      id=$(wait_main_window) || { cat "$work/stderr" >&2; fail "the main window did not show"; }
      keys_to "$id" F5
      wait_bars100 "$id" || fail "the main window does not show the 100 % bars after F5"
      case "${step#main+F5+}" in
      TERM | HUP) kill -s "${step#main+F5+}" "$app_pid" ;;
      about+TERM)
        menu_key "$id" alt+h a
        wait_window 'About quelvarin' >/dev/null || fail "the About box did not show"
        kill -s TERM "$app_pid"
        ;;
      xgone) kill "$row_xvfb" ;;
      HUP-ignored)
        kill -s HUP "$app_pid"
        sleep 1
        kill -0 "$app_pid" 2>/dev/null || fail "a SIGHUP that the program was started to ignore ended it"
        exit_from_menu "$id"
        ;;
      *) fail "unknown step $step" ;;
      esac
      [ -z "$app_pid" ] || wait_exit
      ;;
    welcome+TERM)
      wait_window Welcome >/dev/null || { cat "$work/stderr" >&2; fail "the Welcome dialog did not show"; }
      kill -s TERM "$app_pid"
      ;;
    signalled) ;;
    none-10s)
      sleep 9
      kill -0 "$app_pid" 2>/dev/null || fail "quelvarin ended before 9 s had passed"
      ;;
    box)
      id=$(wait_window quelvarin) || { cat "$work/stderr" >&2; fail "the message box did not show"; }
      [ -z "$(other_windows "$id")" ] || fail "another window shows beside the message box"
      keys_to "$id" Return
      ;;
    none) ;;
    esac
  done
  [ -z "$app_pid" ] || wait_exit

  [ "$status" = "$expected_status" ] ||
    { cat "$work/stderr" >&2; fail "exit status $status, not $expected_status"; }
  lines=$(grep '^quelvarin:' "$work/stderr" || true)
  if [ -z "$expected_stderr" ]; then
    [ -z "$lines" ] || fail "unexpected message: $lines"
  else
    local -a wanted got
    mapfile -t wanted <<<"$expected_stderr"
    mapfile -t got <<<"$lines"
    [ -n "$lines" ] && [ ${#got[@]} = ${#wanted[@]} ] || fail "not ${#wanted[@]} line(s) of message: [$lines]"
    for i in "${!wanted[@]}"; do
      case "${got[$i]}" in *"${wanted[$i]}"*) ;; *) fail "message [${got[$i]}] lacks [${wanted[$i]}]" ;; esac
    done
  fi
  case " $windows " in
  *" welcome "* | *" welcome+"*) ;;
  *) ! grep -qx Welcome "$work/windows" || fail "the Welcome dialog showed" ;;
  esac
  case "$windows" in
  *main* | signalled) ;;
  *)
    seen=$({ grep -vx -e Welcome -e quelvarin "$work/windows" || true; } | sort -u | tr '\n' ' ')
    [ -z "$seen" ] || fail "windows showed: $seen"
    ;;
  esac
  ! ls core* >/dev/null 2>&1 || fail "a core file was left"
  ! grep -q $'\e' "$work/stderr" || fail "a raw ESC reached standard error: $(od -c "$work/stderr" | head -5)"
  eval "$after" || fail "afterwards: $after"
  echo "PASS $name"
}

# --- The table ----------------------------------------------------------------

failed=()
rows_of=table  # the part that the rows below belong to
row() {
  [ "$part" = "$rows_of" ] || return 0
  if ! (trap 'stop_started; [ -z "$row_xvfb" ] || kill "$row_xvfb" 2>/dev/null || true' EXIT; run_row "$@"); then
    failed+=("$1")
    echo "FAIL $1" >&2
  fi
}

# A settings.dat that is no regular file is no settings file: a first run,
# and closing writes nothing over it but says so.
row settings-is-directory 'mkdir settings.dat' \
  'welcome main' 0 'quelvarin: the settings were not saved: settings.dat is not a regular file' \
  'test -d settings.dat && only settings.dat && test -z "$(ls -A settings.dat)"'
row settings-is-fifo 'mkfifo settings.dat' \
  'welcome main' 0 'quelvarin: the settings were not saved: settings.dat is not a regular file' \
  'test -p settings.dat && only settings.dat'
row settings-links-to-dev-zero 'ln -s /dev/zero settings.dat' \
  'welcome main' 0 'quelvarin: the settings were not saved: /dev/zero is not a regular file' \
  'test "$(readlink settings.dat)" = /dev/zero && only settings.dat'
# Half a megabyte that surely does not decode: the grid's pattern code, then
# a top caption announcing 4294967295 characters, then random bytes. The
# pattern loads, the rest stays as on a first run, and closing keeps the
# file as settings.dat.damaged, as the start-up line says, and writes a
# whole settings.dat.
row settings-damaged-kept-beside \
  '{ printf "\x02\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff"; head -c 500K /dev/urandom; } >settings.dat && cp settings.dat ../damaged-kept-beside.dat' \
  'main' 0 'quelvarin: settings.dat: top caption: the length prefix announces 4294967295 characters, more than the file holds; what was good is used, and the file will be kept as settings.dat.damaged before the settings are saved' \
  'holds settings.dat grid_settings && cmp settings.dat.damaged ../damaged-kept-beside.dat && only settings.dat settings.dat.damaged'
# The name settings.dat.damaged holds another file already: the next number.
row settings-damaged-name-taken \
  'printf "\x02\x00\x00\x00\x09Quel" >settings.dat && cp settings.dat ../damaged-name-taken.dat && bars100_settings >settings.dat.damaged' \
  'main+F5' 0 'quelvarin: settings.dat: top caption: the length prefix announces 9 characters, more than the file holds; what was good is used, and the file will be kept as settings.dat.damaged.2 before the settings are saved' \
  'holds settings.dat bars100_settings && holds settings.dat.damaged bars100_settings && cmp settings.dat.damaged.2 ../damaged-name-taken.dat && only settings.dat settings.dat.damaged settings.dat.damaged.2'
# A file larger than a settings file may be (1 MiB) is not read at all: as
# with an unreadable one, the usual settings, no disclaimer, and nothing
# saved over it.
too_large_lines() {
  printf '%s\n%s' "quelvarin: the settings file is kept as it is and will not be saved over: settings.dat is too large for a settings file: $1 bytes, more than 1048576 (1 MiB)" \
    "quelvarin: the settings were not saved: settings.dat is too large for a settings file: $1 bytes, more than 1048576 (1 MiB)"
}
row settings-beyond-size-bound \
  '{ grid_settings; head -c 2M /dev/urandom; } >settings.dat && cp settings.dat ../beyond-size-bound.dat' \
  'main+F5' 0 "$(too_large_lines 2097214)" \
  'cmp settings.dat ../beyond-size-bound.dat && only settings.dat'
# A sparse file of a gibibyte whose top caption announces as much, which
# anyone who may write to a shared folder can plant in a moment: the start
# takes little memory (the peak is measured), and the file stays as it was.
row settings-sparse-gibibyte \
  'printf "\x02\x00\x00\x00\xff\xff\xff\x00\x00\x00\x40" >settings.dat && truncate -s 1073741935 settings.dat && stat -c "%s %Y %b" settings.dat >../sparse-gibibyte.stat && head -c 11 settings.dat >../sparse-gibibyte.head && as_user=(/usr/bin/time -f %M -o ../sparse-gibibyte.peak)' \
  'main+F5' 0 "$(too_large_lines 1073741935)" \
  'peak_below_100_mb ../sparse-gibibyte.peak && [ "$(stat -c "%s %Y %b" settings.dat)" = "$(cat ../sparse-gibibyte.stat)" ] && cmp -n 11 settings.dat ../sparse-gibibyte.head && only settings.dat'
# A settings file that is there but cannot be read may hold the user's
# settings: no first run, one line at start, and at the end nothing saved
# over it and one line that says why.
unreadable_lines() {
  printf '%s\n%s' "quelvarin: the settings file is kept as it is and will not be saved over: settings.dat cannot be read: $1" \
    "quelvarin: the settings were not saved: settings.dat cannot be read: $1"
}
row settings-unreadable 'grid_settings >settings.dat && chmod 000 settings.dat && as_nobody settings.dat' \
  'main+F5' 0 "$(unreadable_lines 'Permission denied')" \
  'test "$(stat -c %a settings.dat)" = 0 && holds settings.dat grid_settings && only settings.dat'
# The user's own file that the user may write but not read.
row settings-write-only 'grid_settings >settings.dat && chmod 200 settings.dat && as_nobody settings.dat' \
  'main+F5' 0 "$(unreadable_lines 'Permission denied')" \
  'test "$(stat -c %a settings.dat)" = 200 && holds settings.dat grid_settings && only settings.dat'
# A disk that cannot give back the file's bytes.
row settings-read-fails 'grid_settings >settings.dat && failing_disk FAILING_IO_READ=settings.dat' \
  'main+F5' 0 "$(unreadable_lines 'Input/output error')" \
  'holds settings.dat grid_settings && only settings.dat'
# The new file took the old one's place, but the folder could not be synced
# after: the settings were saved, and the one line says that they are not
# yet safe on disk.
row folder-sync-fails 'grid_settings >settings.dat && failing_disk FAILING_IO_FOLDER_SYNC=1' \
  'main+F5' 0 'quelvarin: the settings were saved, but are not yet safe on disk: cannot sync the folder .: Input/output error' \
  'holds settings.dat bars100_settings && only settings.dat'
# A settings.dat shared with another user through its access control list,
# and kept from its group: the saved file has the same list, and so the same
# permission bits.
row access-list-kept \
  'grid_settings >settings.dat && chmod 600 settings.dat && setfacl -m u:nobody:rw -m g::--- settings.dat && getfacl -n settings.dat >../access-list-kept.acl' \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && getfacl -n settings.dat | cmp - ../access-list-kept.acl && test "$(stat -c %a settings.dat)" = 660 && only settings.dat'
# Where the list cannot be given to the new file, nothing is saved: the old
# file stays, list and all, and one line says why.
row access-list-cannot-be-kept \
  'grid_settings >settings.dat && chmod 600 settings.dat && setfacl -m u:nobody:rw -m g::--- settings.dat && getfacl -n settings.dat >../access-list-cannot-be-kept.acl && failing_disk FAILING_IO_SET_ACL=1' \
  'main+F5' 0 "quelvarin: the settings were not saved: cannot write settings.dat: cannot give it the old file's access control list: Operation not supported" \
  'holds settings.dat grid_settings && getfacl -n settings.dat | cmp - ../access-list-cannot-be-kept.acl && only settings.dat'
# A read-only current directory: the settings load; a change is not saved,
# it says so, and no file is left beside the old one.
row read-only-directory 'grid_settings >settings.dat && chmod 555 .' \
  'main+F5' 0 'quelvarin: the settings were not saved: the directory . is read-only' \
  'holds settings.dat grid_settings && only settings.dat'
# Links and folders that another user planted on the way to settings.dat
# are not followed, neither to read nor to save: a first run, one line that
# says why, and nothing written anywhere.
if [ ${#unprivileged[@]} -gt 0 ]; then
  # Another user's settings.dat in the current folder, linking to root's
  # file, in a folder that PREPARE (the second argument) lays out.
  planted_link_row() {
    row "$1" "make_victim && $2 && plant ln -s \"\$PWD/victim/settings.dat\" settings.dat" \
      'welcome main' 0 'quelvarin: the settings are neither read nor saved: settings.dat is a symbolic link that another user made in a folder others may write to; it is not followed' \
      'victim_kept && test "$(readlink settings.dat)" = "$PWD/victim/settings.dat" && only settings.dat victim'
  }
  # The same with --user-settings: a quelvarin/ folder of root's, which
  # PREPARE opens to the other user, and that user's link in it.
  planted_user_settings_row() {
    row "$1" "make_victim && mkdir -p config/quelvarin && $2 && plant ln -s \"\$PWD/victim/settings.dat\" config/quelvarin/settings.dat && args=(--user-settings) && app_env+=(XDG_CONFIG_HOME=\"\$PWD/config\")" \
      'welcome main' 0 "quelvarin: the settings are neither read nor saved: the folder $work/rows/$1/config/quelvarin may be written by other users; it is not used" \
      'victim_kept && test -L config/quelvarin/settings.dat && test "$(ls -A config/quelvarin)" = settings.dat && only config victim'
  }
  # The current folder open to all.
  planted_link_row planted-settings-link 'chmod 777 .'
  # --user-settings in a folder open to all: quelvarin/ links to root's folder.
  row planted-user-settings-folder-link \
    'make_victim && mkdir -m 777 shared && plant ln -s "$PWD/victim" shared/quelvarin && args=(--user-settings) && app_env+=(XDG_CONFIG_HOME="$PWD/shared")' \
    'welcome main' 0 "quelvarin: the settings are neither read nor saved: $work/rows/planted-user-settings-folder-link/shared/quelvarin is a symbolic link that another user made in a folder others may write to; it is not followed" \
    'victim_kept && test -L shared/quelvarin && test "$(ls -A shared)" = quelvarin && only shared victim'
  # The same with a sticky folder, and quelvarin/ a real folder of the other
  # user's that holds a settings.dat link to another file of root's.
  row planted-user-settings-folder \
    'make_victim && mkdir -m 1777 shared && plant mkdir shared/quelvarin && plant ln -s "$PWD/victim/important.conf" shared/quelvarin/settings.dat && args=(--user-settings) && app_env+=(XDG_CONFIG_HOME="$PWD/shared")' \
    'welcome main' 0 "quelvarin: the settings are neither read nor saved: $work/rows/planted-user-settings-folder/shared/quelvarin is a folder that another user made in a folder others may write to; it is not used" \
    'victim_kept && test "$(ls -A shared/quelvarin)" = settings.dat && only shared victim'
  # A quelvarin/ folder of root's own that others may write to.
  row user-settings-folder-others-may-write \
    'mkdir -p -m 777 config/quelvarin && grid_settings >config/quelvarin/settings.dat && args=(--user-settings) && app_env+=(XDG_CONFIG_HOME="$PWD/config")' \
    'welcome main' 0 "quelvarin: the settings are neither read nor saved: the folder $work/rows/user-settings-folder-others-may-write/config/quelvarin may be written by other users; it is not used" \
    'holds config/quelvarin/settings.dat grid_settings && test "$(ls -A config/quelvarin)" = settings.dat && only config'
  # A folder of root's that its group may write to, the group holding
  # another user.
  planted_link_row planted-link-in-group-folder shared_group_folder
  planted_user_settings_row planted-link-in-group-user-settings-folder 'shared_group_folder config/quelvarin'
  # A folder of root's, 0755, whose access control list lets the other user,
  # or the other user's group, write to it.
  planted_link_row planted-link-in-acl-shared-folder 'chmod 755 . && setfacl -m u:nobody:rwx .'
  planted_user_settings_row planted-link-in-acl-shared-user-settings-folder 'setfacl -m g:nogroup:rwx config/quelvarin'
  # The current folder is the other user's own, 0755: only that user may
  # write to it.
  planted_link_row planted-link-in-another-users-folder 'chown nobody:nogroup . && chmod 755 .'
  # A save killed at its last moment leaves its file under a hidden name;
  # the next save in the folder removes such names of the user's own, and
  # leaves another user's, and names that only look like them.
  row hidden-names-left-by-a-kill-are-removed \
    'grid_settings >settings.dat && grid_settings >.quelvarin-a7j68k7s && echo keep >.quelvarin-notours && echo keep >.quelvarin-n0b0dy00 && chown nobody:nogroup .quelvarin-n0b0dy00' \
    'main+F5' 0 '' \
    'holds settings.dat bars100_settings && only .quelvarin-n0b0dy00 .quelvarin-notours settings.dat'
else
  echo "SKIP planted links and folders: planting as another user needs root"
fi
# Folders made under umask 002 belong to the user's own group, which the
# user alone is in (root's group for root): they are the user's, and the
# settings load and save there.
row own-group-folders-under-umask-002 \
  'umask 002 && mkdir -p config/quelvarin && grid_settings >config/quelvarin/settings.dat && chmod 775 . && args=(--user-settings) && app_env+=(XDG_CONFIG_HOME="$PWD/config")' \
  'main+F5' 0 '' \
  'test "$(stat -c %a config/quelvarin)" = 775 && holds config/quelvarin/settings.dat bars100_settings && only config'
# A desktop session ends its programs with SIGTERM, a terminal that closes
# with SIGHUP: the change made before is saved, as when the window closes,
# also with a dialog open. So when the X server goes away.
row saved-at-sigterm 'grid_settings >settings.dat' 'main+F5+TERM' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
row saved-at-sighup 'grid_settings >settings.dat' 'main+F5+HUP' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
row saved-at-sigterm-with-about-box-open 'grid_settings >settings.dat' 'main+F5+about+TERM' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
# Started with SIGHUP ignored (as nohup starts it), the program keeps
# ignoring it.
row sighup-ignored-stays-ignored \
  'grid_settings >settings.dat && as_user=(bash -c '"'"'trap "" HUP && exec "$@"'"'"' ignoring-hup)' \
  'main+F5+HUP-ignored' 0 '' 'holds settings.dat bars100_settings && only settings.dat'
row saved-when-x-server-goes-away 'grid_settings >settings.dat && own_display' 'main+F5+xgone' 1 \
  'quelvarin: the display went away: The X11 connection broke' \
  'holds settings.dat bars100_settings && only settings.dat'

# No display: a plain message, status 1, no core file, no settings file.
row no-display 'grid_settings >settings.dat; app_env=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE)' \
  'none' 1 'the DISPLAY variable is not set' \
  'holds settings.dat grid_settings && only settings.dat'
row unreachable-display "grid_settings >settings.dat; app_env=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE DISPLAY=$unreachable)" \
  'none' 1 "no display: the X display '$unreachable' named in the DISPLAY variable cannot be opened." \
  'holds settings.dat grid_settings && only settings.dat'
# A Wayland session whose compositor is gone, with no X display or one that
# cannot be reached either.
row unreachable-wayland-no-x 'grid_settings >settings.dat; app_env=(-u DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=quelvarin-gone)' \
  'none' 1 "no display: the Wayland display 'quelvarin-gone' cannot be reached, and the DISPLAY variable is not set." \
  'holds settings.dat grid_settings && only settings.dat'
row unreachable-wayland-and-x "grid_settings >settings.dat; app_env=(-u QT_QPA_PLATFORM WAYLAND_DISPLAY=quelvarin-gone DISPLAY=$unreachable)" \
  'none' 1 "no display: the Wayland display 'quelvarin-gone' cannot be reached, and the X display '$unreachable' named in the DISPLAY variable cannot be opened." \
  'holds settings.dat grid_settings && only settings.dat'
# QT_QPA_PLATFORM chooses over the session: X11 without an X display, or
# Wayland without a compositor, is no display even with the other at hand.
row platform-xcb-in-wayland-session 'grid_settings >settings.dat; app_env=(-u DISPLAY QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=quelvarin-gone)' \
  'none' 1 'no display: the DISPLAY variable is not set.' \
  'holds settings.dat grid_settings && only settings.dat'
row platform-wayland-with-x-at-hand 'grid_settings >settings.dat; app_env=(-u XDG_SESSION_TYPE QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quelvarin-gone)' \
  'none' 1 "quelvarin: no display: the Wayland display 'quelvarin-gone' cannot be reached." \
  'holds settings.dat grid_settings && only settings.dat'
# A Wayland session with an X display at hand: the program shows on X.
row unreachable-wayland-x-works 'grid_settings >settings.dat; app_env=(-u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=quelvarin-gone)' \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
# A compositor's connection passed in WAYLAND_SOCKET that is not there: said
# so; with an X display at hand, the program shows on X.
row wayland-socket-not-open 'grid_settings >settings.dat; app_env=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_SOCKET=57)' \
  'none' 1 "quelvarin: no display: the WAYLAND_SOCKET variable ('57') names no open socket, and the DISPLAY variable is not set." \
  'holds settings.dat grid_settings && only settings.dat'
row wayland-socket-no-number-x-works 'grid_settings >settings.dat; app_env=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE WAYLAND_SOCKET=3x)' \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
# --- Hostile text, Qt's options and platforms --------------------------------
# Text from the user reaches standard error quoted: control characters
# escaped, cut after 80 characters.
esc=$'\e'
long_pattern=$(printf 'a%.0s' $(seq 10000))
row escape-in-pattern 'grid_settings >settings.dat; args=("--pattern=${esc}[31mX${esc}]0;t"$'"'"'\a'"'"')' \
  'none' 2 "quelvarin: unknown pattern '\x1B[31mX\x1B]0;t\x07': give a name" \
  'holds settings.dat grid_settings && only settings.dat'
row pattern-of-10000-characters 'grid_settings >settings.dat; args=("--pattern=$long_pattern")' \
  'none' 2 "quelvarin: unknown pattern '${long_pattern:0:80}...': give a name" \
  '[ "$(head -n 1 "$work/stderr" | wc -c)" -lt 300 ] && holds settings.dat grid_settings && only settings.dat'
row escape-in-unknown-option 'grid_settings >settings.dat; args=("--${esc}[2J")' \
  'none' 2 "quelvarin: unknown option '--\x1B[2J'" 'holds settings.dat grid_settings && only settings.dat'
row escape-in-screen 'grid_settings >settings.dat; args=(--screen "${esc}[2J")' \
  'none' 2 "quelvarin: no monitor '\x1B[2J'; the monitors are: 1 'screen' (1024x768)" \
  'holds settings.dat grid_settings && only settings.dat'
row escape-in-file-name 'grid_settings >settings.dat; args=("${esc}[31mx")' \
  'box' 1 "quelvarin: cannot open '\x1B[31mx': No such file or directory" \
  'holds settings.dat grid_settings && only settings.dat'
row escape-in-display 'grid_settings >settings.dat; app_env=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "DISPLAY=${esc}[31m:9")' \
  'none' 1 "quelvarin: no display: the X display '\x1B[31m:9' named in the DISPLAY variable cannot be opened." \
  'holds settings.dat grid_settings && only settings.dat'
row escape-in-wayland-display 'grid_settings >settings.dat; app_env=(QT_QPA_PLATFORM=wayland "WAYLAND_DISPLAY=${esc}[31mw")' \
  'none' 1 "quelvarin: no display: the Wayland display '\x1B[31mw' cannot be reached." \
  'holds settings.dat grid_settings && only settings.dat'
row escape-in-platform-variable 'grid_settings >settings.dat; app_env=("QT_QPA_PLATFORM=${esc}[31mx")' \
  'none' 1 "quelvarin: unknown platform '\x1B[31mx' in the QT_QPA_PLATFORM variable; the platforms there are: " \
  'holds settings.dat grid_settings && only settings.dat'
# -display goes to Qt, and the display check follows it.
row display-argument-without-variable "grid_settings >settings.dat; app_env=(-u DISPLAY QT_QPA_PLATFORM=xcb); args=(-display $x_display)" \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
row unreachable-display-argument "grid_settings >settings.dat; args=(-display $unreachable)" \
  'none' 1 "quelvarin: no display: the X display '$unreachable' given with -display cannot be opened." \
  'holds settings.dat grid_settings && only settings.dat'
# A platform that is not installed: the argument is a usage error, the
# variable a start that cannot be; both name the platforms there are.
row unknown-platform-argument 'grid_settings >settings.dat; args=(-platform bogus)' \
  'none' 2 "quelvarin: unknown platform 'bogus' given with -platform; the platforms there are: " \
  'holds settings.dat grid_settings && only settings.dat && grep -q "there are: .*offscreen.*xcb" "$work/stderr"'
row unknown-platform-variable 'grid_settings >settings.dat; app_env=(QT_QPA_PLATFORM=bogus)' \
  'none' 1 "quelvarin: unknown platform 'bogus' in the QT_QPA_PLATFORM variable; the platforms there are: " \
  'holds settings.dat grid_settings && only settings.dat && grep -q "there are: .*offscreen.*xcb" "$work/stderr"'
# A list of platforms is tried in order, as Qt tries it: one that is not
# installed or whose display does not answer gives way to the next.
row platform-list-wayland-then-xcb "grid_settings >settings.dat; app_env=('QT_QPA_PLATFORM=wayland;xcb' WAYLAND_DISPLAY=quelvarin-gone)" \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
row platform-argument-list-bogus-then-xcb "grid_settings >settings.dat; args=(-platform 'bogus;xcb')" \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
row platform-list-xcb-then-wayland-neither "grid_settings >settings.dat; app_env=('QT_QPA_PLATFORM=xcb;wayland' WAYLAND_DISPLAY=quelvarin-gone DISPLAY=$unreachable)" \
  'none' 1 "quelvarin: no display: the X display '$unreachable' named in the DISPLAY variable cannot be opened, and the Wayland display 'quelvarin-gone' cannot be reached." \
  'holds settings.dat grid_settings && only settings.dat'
# The display goes away while Qt starts: a stand-in display that lets the
# program's own trial connection through to Xvfb, then takes no more. Qt's
# fatal error becomes one line and status 1.
proxy_display=""
for n in $(seq 899 -1 800); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || grep -q "/tmp/.X11-unix/X$n\$" /proc/net/unix ||
    { proxy_display=":$n"; break; }
done
[ -n "$proxy_display" ] || fail "no free display number for the display that goes away"
one_connection_display() {
  timeout 60 socat UNIX-LISTEN:"/tmp/.X11-unix/X${proxy_display#:}" UNIX-CONNECT:"/tmp/.X11-unix/X${x_display#:}" \
    >/dev/null 2>&1 &
  proxy=$!
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${proxy_display#:}" ] && return 0; sleep 0.1; done
  return 1
}
require_tools socat
row display-gone-during-start 'grid_settings >settings.dat; one_connection_display; app_env=(QT_QPA_PLATFORM=xcb DISPLAY=$proxy_display)' \
  'none' 1 "quelvarin: Qt could not start: qt.qpa.xcb: could not connect to display $proxy_display" \
  '{ kill "$proxy" 2>/dev/null; rm -f "/tmp/.X11-unix/X${proxy_display#:}"; true; } && holds settings.dat grid_settings && only settings.dat'
# The same with Wayland: a stand-in compositor socket that takes the
# program's own trial connection and no more.
one_connection_wayland() {
  timeout 60 socat UNIX-LISTEN:"$XDG_RUNTIME_DIR/quelvarin-once-$$" OPEN:/dev/null >/dev/null 2>&1 &
  proxy=$!
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/quelvarin-once-$$" ] && return 0; sleep 0.1; done
  return 1
}
# Whether Qt's own connection finds the socket gone or the compositor
# hanging up depends on when the stand-in ends: either is one line.
row wayland-gone-during-start 'grid_settings >settings.dat; one_connection_wayland; app_env=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quelvarin-once-$$)' \
  'none' 1 "quelvarin: " \
  '{ kill "$proxy" 2>/dev/null; rm -f "$XDG_RUNTIME_DIR/quelvarin-once-$$"; true; } && grep -E "^quelvarin: .*(Failed to create wl_display|The Wayland connection broke)" "$work/stderr" >/dev/null && holds settings.dat grid_settings && only settings.dat'
# A compositor that takes every connection and hangs up at once: Qt ends
# the program itself, with _exit, while it starts or just after, and still
# one line says why.
hanging_up_wayland() {
  timeout 60 socat UNIX-LISTEN:"$XDG_RUNTIME_DIR/quelvarin-hangs-up-$$",fork OPEN:/dev/null >/dev/null 2>&1 &
  proxy=$!
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/quelvarin-hangs-up-$$" ] && return 0; sleep 0.1; done
  return 1
}
row wayland-hangs-up-during-start 'grid_settings >settings.dat; hanging_up_wayland; app_env=(-u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=quelvarin-hangs-up-$$)' \
  'none' 1 "The Wayland connection broke" \
  '{ kill "$proxy" 2>/dev/null; rm -f "$XDG_RUNTIME_DIR/quelvarin-hangs-up-$$"; true; } && holds settings.dat grid_settings && only settings.dat'
# A platform plugin folder without plugins: Qt still finds its own.
row empty-platform-plugin-folder 'grid_settings >settings.dat; mkdir -p "$work/no-plugins"; app_env=(QT_QPA_PLATFORM=xcb QT_QPA_PLATFORM_PLUGIN_PATH="$work/no-plugins")' \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && only settings.dat'
# --help and --version that cannot be written: one line and status 1.
printf '#!/bin/sh\nexec "$@" >/dev/full\n' >"$work/to-dev-full"
chmod 755 "$work/to-dev-full"
for option in --help --version; do
  row "$option-to-full-device" "grid_settings >settings.dat; args=(\"\$quelvarin\" $option); quelvarin=\$work/to-dev-full" \
    'none' 1 'quelvarin: cannot write to standard output: No space left on device' \
    'holds settings.dat grid_settings && only settings.dat'
done

# A file named on the command line that opens: accepted and left alone.
row readable-file-argument 'grid_settings >settings.dat && echo notes >notes.txt && args=(notes.txt)' \
  'main+F5' 0 '' \
  'holds settings.dat bars100_settings && test "$(cat notes.txt)" = notes && only notes.txt settings.dat'
# One that does not open: a message box and a line on standard error,
# status 1 once the box is closed, no main window, and the settings saved as
# when the main window closes. The extra bytes after the
# last field go with that save, which shows it happened.
row missing-file-argument '{ grid_settings; printf extra; } >settings.dat && args=(missing.txt)' \
  'box' 1 "quelvarin: cannot open 'missing.txt': No such file or directory" \
  'holds settings.dat grid_settings && only settings.dat'
# On a first run the Welcome dialog comes first; agreeing, then the failure,
# leaves the file of a first run.
row missing-file-argument-first-run 'args=(missing.txt)' \
  'welcome box' 1 "quelvarin: cannot open 'missing.txt': No such file or directory" \
  'holds settings.dat first_run_settings && only settings.dat'
row folder-argument '{ grid_settings; printf extra; } >settings.dat && mkdir folder && args=(folder)' \
  'box' 1 "quelvarin: cannot open 'folder': it is a folder" \
  'holds settings.dat grid_settings && only folder settings.dat'
row unreadable-file-argument \
  '{ grid_settings; printf extra; } >settings.dat && echo secret >secret.txt && chmod 000 secret.txt && args=(secret.txt) && as_nobody secret.txt' \
  'box' 1 "quelvarin: cannot open 'secret.txt': Permission denied" \
  'holds settings.dat grid_settings && only secret.txt settings.dat'

# --- Ended while it starts -----------------------------------------------------
# A part of its own, beside the table: these rows wait for moments of the
# start, or for the 10 s bound.
rows_of=early-end
signal_at=$(realpath "$(dirname "$0")/signal_at.py")
silent_wayland=$(realpath "$(dirname "$0")/silent_wayland.py")
# A signal however early in the start, once the program runs: it waits until
# the program has started, which then ends as when the main window closes,
# saving --pattern (the grid over the 100 % bars), and not with status 143.
# The moments: as Qt begins to start (it reads the logging rules named in
# QT_LOGGING_CONF), as the settings are read, and 0, 50, 150 and 300 ms
# after the program took the signal.
early_signal_row() {  # NAME MOMENT SIGNAL
  row "$1" "bars100_settings >settings.dat && : >logging.ini && app_env+=(QT_LOGGING_CONF=\$PWD/logging.ini) && args=(--pattern grid) && as_user=(\"\$signal_at\" $2 $3)" \
    signalled 0 '' 'holds settings.dat grid_settings && only logging.ini settings.dat'
}
early_signal_row sigterm-as-qt-starts opens:logging.ini TERM
early_signal_row sigterm-as-settings-are-read opens:settings.dat TERM
early_signal_row sigterm-when-taken taken TERM
for ms in 50 150 300; do
  early_signal_row "sigterm-${ms}-ms-after-taken" "taken+$ms" TERM
done
early_signal_row sighup-as-qt-starts opens:logging.ini HUP
early_signal_row sigint-as-settings-are-read opens:settings.dat INT
# On a first run nothing is saved before the user agrees: a signal before
# the Welcome dialog, or while it shows, ends the program as declining
# does, writing nothing.
row sigterm-before-welcome ': >logging.ini && app_env+=(QT_LOGGING_CONF=$PWD/logging.ini) && as_user=("$signal_at" opens:logging.ini TERM)' \
  signalled 0 '' 'only logging.ini'
row sigterm-with-welcome-open '' 'welcome+TERM' 0 '' 'test -z "$(ls -A)"'
# A compositor's connection in WAYLAND_SOCKET whose other end never answers,
# or answers with garbage: after 10 s one line says so, and status 1.
for how in silent garbage; do
  row "wayland-socket-$how" "grid_settings >settings.dat && app_env=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE) && as_user=(\"\$silent_wayland\" $how)" \
    none-10s 1 'quelvarin: no display: the Wayland compositor does not answer (no reply in 10 seconds).' \
    'holds settings.dat grid_settings && only settings.dat'
done
rows_of=table

# --- A display with no other client ------------------------------------------
# An X server whose last client leaves resets itself, and a connection made
# during the reset fails. The program must not end its own trial connection
# before Qt has connected, or Qt aborts. Each try is a fresh Xvfb whose first
# client is the program; a monitor that is not there ends it without any
# window once Qt has connected. Thirty starts take long under the sanitizers,
# so this part is a test of its own.
lone_display() {
  local dir="$work/lone" try display
  xvfb=""
  trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true' EXIT
  mkdir -p "$dir"
  grid_settings >"$dir/settings.dat"
  for try in $(seq 30); do
    rm -f "$work/lone-display"
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/lone-display" >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
      [ -s "$work/lone-display" ] && break
      sleep 0.05
    done
    display=":$(head -n 1 "$work/lone-display")"
    status=0
    (cd "$dir" && { ulimit -c unlimited 2>/dev/null || true; } &&
      exec env QT_QPA_PLATFORM=xcb DISPLAY="$display" "$quelvarin" --screen no-such-monitor) 2>"$work/stderr" || status=$?
    kill "$xvfb"
    wait "$xvfb" || true
    xvfb=""
    [ "$status" = 2 ] || { cat "$work/stderr" >&2; fail "try $try: exit status $status, not 2"; }
    grep -q "^quelvarin: no monitor 'no-such-monitor'" "$work/stderr" || { cat "$work/stderr" >&2; fail "try $try: no message"; }
  done
  echo "PASS display-with-no-other-client"
}
if [ "$part" = lone-display ] && ! (lone_display); then
  failed+=(display-with-no-other-client)
  echo "FAIL display-with-no-other-client" >&2
fi

[ ${#failed[@]} -eq 0 ] || fail "${failed[*]}"
echo "PASS"

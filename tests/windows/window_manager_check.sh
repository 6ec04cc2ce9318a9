#!/usr/bin/env bash
# The station under a window manager (openbox on a virtual screen): the
# work-folder page closed by its close box ends the program cleanly, saving
# nothing; the help window closes on Esc. Skips (status 77) when the X server,
# the window manager or the tools are missing. Every wait is bounded.
set -u
station=$1 templates=$2
for tool in Xvfb openbox xdotool wmctrl; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is missing (scripts/deps.sh --test)"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/out" ] && sed 's/^/  station: /' "$work/out"; exit 1; }

# Polls `cmd` every 0.2 s for at most `seconds`.
within() {
  local seconds=$1; shift
  local n=$((seconds * 5))
  while ((n-- > 0)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
within 10 test -s "$work/display" || { echo "skip: no X server could be started"; exit 77; }
export DISPLAY=:$(head -n1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
within 10 wmctrl -m || { echo "skip: the window manager did not start"; exit 77; }

# A window that goes while wmctrl lists them makes it fail (BadWindow): only a
# whole listing counts, and the checks poll.
window() { wmctrl -l >"$work/list" 2>/dev/null && grep -qF -- "$1" "$work/list"; }
no_window() { wmctrl -l >"$work/list" 2>/dev/null && ! grep -qF -- "$1" "$work/list"; }
# Starts the station on a fresh program folder with the given unattended steps.
start() {
  rm -rf "$work/home" && mkdir "$work/home"
  STRELL_HOME="$work/home" QT_QPA_PLATFORM=xcb STRELL_AUTOMATION="$1" "$station" >"$work/out" 2>&1 &
  station_pid=$!
  pids+=("$station_pid")
}
ended() { ! kill -0 "$station_pid" 2>/dev/null; }

# 1. The work-folder page's close box is its "Exit".
start "click:DVD_copy_right.Command1;click:Keep_copy_info.Command1;click:Set_region_code.Command2"
within 30 window "Select work dirctory" || fail "the work-folder page did not open"
wmctrl -c "Select work dirctory"
within 20 ended || fail "closing the work-folder page left the station running"
wait "$station_pid"; rc=$?
[ "$rc" -eq 0 ] || fail "the station ended with status $rc"
cmp -s "$templates/parameter_keeper" "$work/home/parameter_keeper" || fail "a settings file was written"
echo "ok: the work-folder page's close box ends the station, saving nothing"

# 2. The help window closes on Esc, the main window stays.
free_mb=$(df -Pm "$work" | awk 'NR==2 {print $4}')
small=""
[ "${free_mb:-0}" -lt 8000 ] && small="answer:6;"
start "click:DVD_copy_right.Command1;click:Keep_copy_info.Command1;click:Set_region_code.Command2;${small}click:Set_work_directory.Command2;until:DVD_KEL_main.StatusBar2=Encoder has been initialized;click:Help_topics_main"
within 60 window "Strell-DVD Help" || fail "the help window did not open"
wmctrl -a "Strell-DVD Help"
within 5 sh -c 'xdotool getwindowfocus getwindowname | grep -q "Strell-DVD Help"' || fail "the help window got no focus"
xdotool key Escape
within 10 no_window "Strell-DVD Help" || fail "Esc did not close the help window"
within 5 window "Strell-DVD 1.04" || fail "the main window went with it"
echo "ok: Esc closes the help window"
kill -TERM "$station_pid"
within 30 ended || fail "the station did not end on SIGTERM"
exit 0

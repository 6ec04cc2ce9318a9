#!/usr/bin/env bash
# Times a whole drop-mode job of the real executable, unattended (the VOBs of
# a VIDEO_TS folder of about 4.3 GB made by ffmpeg and dvdauthor, turned into
# navigation files with the VOBs renamed in place, then the disc image in the
# work folder), from File > "Virtual drive" (which starts the job once the
# start-up pages are through) until the image is there and synced, against `cp`
# of the VOB data and dvdauthor followed by `genisoimage -dvd-video -udf`. The
# start-up before it (its splash and encoder waits are fixed) is shown on its
# own. Whole processes, each ending with `sync`, in $ROUNDS (5) interleaved
# rounds, warm and, as root, cold (the page cache dropped before each run);
# free memory is touched and freed before each run, for the station held
# through its start-up and freed as the job starts. Prints the
# station's peak memory for this job and for a job of the first VOB only (1 GB).
#   bench/drop_job/bench_drop_job.sh [build folder] [scratch folder]
# Needs about 18 GB in the scratch folder. KEEP=1 keeps the test folder for the
# next run; the outputs always go. BEFORE=<another build folder> adds its
# station as one more contender, to compare two versions under the same load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../bench_lib.sh"
build=${1:-$here/../../build}
work=${2:-/tmp/strell-bench-drop-job}
rounds=${ROUNDS:-5}
station=$build/bin/strell-dvd
[ -x "$station" ] || { echo "build the strell-dvd target first ($station)"; exit 2; }

job=$work/job            # the station's program folder, work folder and run-time folder
drop=$work/drop/VIDEO_TS # the dropped set: links to the test folder's VOBs
out=$work/out
pid=
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; } || true
  reap_memory
  rm -rf "$out" "$job" "$work/drop"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work/dvd" "$work/dvd.complete"
}
trap cleanup EXIT
bench_dvd_folder "$work"
vobs=("$work"/dvd/VIDEO_TS/VTS_01_*.VOB)
bytes=$(stat -c %s "${vobs[@]}" | paste -sd+ | bc)

# The program folder keeps the work folder on the first line of parameter_keeper.
rm -rf "$job"
mkdir -p "$job/home" "$job/work/VIDEO_TS" "$job/run"
{
  printf '"Z:%s\\",0\r\n' "$(tr / '\\' <<<"$job/work/VIDEO_TS")"
  tail -n +2 "$here/../../templates/parameter_keeper"
} >"$job/home/parameter_keeper"
image=$job/work/VIDEO_TS/VTS_01_1.dvi

# A fresh dropped set of links to the first $1 VOBs (all when empty).
fresh_drop() {
  rm -rf "$work/drop" "$image"
  mkdir -p "$drop"
  ln "${vobs[@]:0:${1:-${#vobs[@]}}}" "$drop/"
}

# Through the start-up pages (warning, new session, region "ALL", the kept work
# folder, with Yes to the small-disk question where it comes) to the ready
# main window, then File > "Virtual drive".
steps="click:DVD_copy_right.Command1;click:Keep_copy_info.Command1;click:Set_region_code.Command2;"
[ "$(df -Pm "$job/work" | awk 'NR == 2 { print $4 }')" -ge 8000 ] || steps+="answer:6;"
steps+="click:Set_work_directory.Command2;until:DVD_KEL_main.StatusBar2=Encoder has been initialized;"
steps+="click:Virtual_drive_show"

# The station $1 from its start until the image appears under its name (it is
# renamed there only when complete) and is on the disk. The seconds from the
# job's start (File > "Virtual drive") to then go to $work/job_seconds, those
# of the start-up before it to $work/startup, its peak memory to $work/peak;
# the station's shutdown afterwards is not timed.
run_station() {
  local t0 ok=1 started= done
  t0=$(date +%s.%N)
  QT_QPA_PLATFORM=offscreen STRELL_HOME=$job/home STRELL_RUNTIME_DIR=$job/run \
    STRELL_AUTOMATION="$steps" "$1" "$drop/VTS_01_1.VOB" >"$job/station.log" 2>&1 &
  pid=$!
  while [ ! -e "$image" ]; do
    kill -0 "$pid" 2>/dev/null || { ok=0; break; }
    if [ -z "$started" ] && grep -q '^automation: click Virtual_drive_show' "$job/station.log"; then
      started=$(date +%s.%N)
      release_memory
    fi
    grep -q '^dialog:' "$job/station.log" && { ok=0; break; }
    sleep 0.01
  done
  sync
  done=$(date +%s.%N)
  awk -v a="$t0" -v b="${started:-$t0}" 'BEGIN { printf "%.3f", b - a }' >"$work/startup"
  awk -v a="${started:-$t0}" -v b="$done" 'BEGIN { printf "%.3f", b - a }' >"$work/job_seconds"
  awk '/VmHWM/ { print $2 }' "/proc/$pid/status" >"$work/peak" 2>/dev/null || true
  kill "$pid" 2>/dev/null || true   # it ends through its shutdown, the encoder program with it
  wait "$pid" 2>/dev/null || true
  pid=
  [ "$ok" = 1 ] || { cat "$job/station.log" >&2; return 1; }
}
run_ours() { run_station "$station"; }
run_before() { run_station "$BEFORE/bin/strell-dvd"; }
run_cp() { cp "$drop"/*.VOB "$out/"; }
run_dvdauthor_genisoimage() {
  VIDEO_FORMAT=NTSC dvdauthor -o "$out/dvd" -t "$drop"/*.VOB
  VIDEO_FORMAT=NTSC dvdauthor -o "$out/dvd" -T
  genisoimage -quiet -dvd-video -udf -o "$out/dvd.iso" "$out/dvd"
}
contenders=(ours cp dvdauthor_genisoimage)
[ -z "${BEFORE:-}" ] || contenders+=(before)

# One run of a contender from a fresh set and a clean output folder: $1 warm|cold.
one_run() {
  fresh_drop "${3:-}"
  rm -rf "$out"
  mkdir -p "$out"
  sync
  if [ "$1" = cold ]; then drop_caches; else cat "$drop"/* >/dev/null; fi
  local t memory=$((2 * bytes + (1 << 30)))
  case $2 in
    ours | before) hold_memory $memory ;;   # freed when the job starts, after the station's start-up
    *) prime_memory $memory ;;
  esac
  t=$(timed "run_$2")
  reap_memory
  case $2 in
    ours | before) cat "$work/job_seconds" ;;
    *) echo "$t" ;;
  esac
}

# A first job, untimed: the program folder is seeded and the image checked.
one_run warm ours >/dev/null
udfinfo "$image" | grep -q '^integrity=closed$' || { echo "the image is not a closed UDF volume"; exit 1; }

declare -A peaks startups
after_run() {
  [ "$2" = ours ] || return 0
  peaks[$1]+="$(cat "$work/peak") "
  startups[$1]+="$(cat "$work/startup") "
}
interleaved_rounds "${contenders[@]}"
one_run warm ours 1 >/dev/null
peak_1gb=$(cat "$work/peak")
rm -rf "$out"

machine_line
printf 'VOB set: %d files, %s bytes; %d interleaved rounds, each run ending with sync\n' "${#vobs[@]}" "$bytes" "$rounds"
for mode in "${modes[@]}"; do
  table_head "$mode"
  row "drop-mode job (ours)" ${times[$mode,ours]}
  row "cp of the VOBs" ${times[$mode,cp]}
  row "dvdauthor + genisoimage" ${times[$mode,dvdauthor_genisoimage]}
  [ -z "${BEFORE:-}" ] || row "drop-mode job of BEFORE" ${times[$mode,before]}
  printf '  median of the ratios of a round:\n'
  ratio "job / cp" "${times[$mode,ours]}" "${times[$mode,cp]}" "$([ "$mode" = warm ] && echo 1.05 || echo 1.2)"
  ratio "job / dvdauthor + genisoimage" "${times[$mode,ours]}" "${times[$mode,dvdauthor_genisoimage]}" "-"
  [ -z "${BEFORE:-}" ] || ratio "job / that of BEFORE" "${times[$mode,ours]}" "${times[$mode,before]}" "-"
  row "start-up before the job" ${startups[$mode]}
  printf '  peak memory of the station: %s KiB (median)\n' "$(spread ${peaks[$mode]} | awk '{ printf "%d", $2 }')"
done
printf 'peak memory of a job of the first VOB only (1 GB): %s KiB (target: the same, under 64 MiB)\n' "$peak_1gb"

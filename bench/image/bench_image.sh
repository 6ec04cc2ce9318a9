#!/usr/bin/env bash
# Times the disc image build of a VIDEO_TS folder of about 4.3 GB (made by
# ffmpeg and dvdauthor) against `cp -r` of the folder, `genisoimage -dvd-video
# -udf` of it and `dd` with fsync of the same bytes. Whole processes, each
# ending with `sync`, in $ROUNDS (5) interleaved rounds, warm (the folder in
# the page cache) and, as root, cold (the page cache dropped before each run);
# free memory is touched and freed before each run.
#   bench/image/bench_image.sh [build folder] [scratch folder]
# Needs about 14 GB in the scratch folder. KEEP=1 keeps the test folder for the
# next run; the outputs always go. BEFORE=<another build folder> adds its image
# build as one more contender, to compare two versions under the same load.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../bench_lib.sh"
build=${1:-$here/../../build}
work=${2:-/tmp/strell-bench-image}
rounds=${ROUNDS:-5}
bench=$build/bin/image_bench
[ -x "$bench" ] || { echo "build the image_bench target first ($bench)"; exit 2; }

out=$work/out
cleanup() {
  rm -rf "$out"
  [ "${KEEP:-0}" = 1 ] || rm -rf "$work/dvd" "$work/dvd.complete"
}
trap cleanup EXIT
bench_dvd_folder "$work"
src=$work/dvd/VIDEO_TS
bytes=$(du -sb "$src" | cut -f1)

run_cp() { cp -r "$src" "$out/VIDEO_TS"; }
run_genisoimage() { genisoimage -quiet -dvd-video -udf -o "$out/genisoimage.iso" "$work/dvd"; }
# dd's own reads of each file (a pipe from cat is slower here), appended to one file.
run_dd() {
  local f
  for f in "$src"/*; do dd if="$f" of="$out/dd.bin" bs=1M oflag=append conv=notrunc,fsync status=none; done
}
run_ours() { "$bench" "$src" "$out/image.dvi" >"$work/ours.out"; }
run_before() { "$BEFORE/bin/image_bench" "$src" "$out/image.dvi"; }
contenders=(ours cp genisoimage dd)
[ -z "${BEFORE:-}" ] || contenders+=(before)

# One run of a contender from a clean output folder: $1 warm|cold.
one_run() {
  rm -rf "$out"
  mkdir -p "$out"
  sync
  if [ "$1" = cold ]; then drop_caches; else cat "$src"/* >/dev/null; fi
  prime_memory $((2 * bytes + (1 << 30)))
  timed "run_$2"
}

declare -A peaks
after_run() {
  [ "$2" = ours ] || return 0
  peaks[$1]+="$(cut -d' ' -f2 "$work/ours.out") "
  [ "$3" -gt 0 ] || udfinfo "$out/image.dvi" | grep -q '^integrity=closed$' ||
    { echo "the image is not a closed UDF volume"; exit 1; }
}
interleaved_rounds "${contenders[@]}"
rm -rf "$out"

machine_line
printf 'VIDEO_TS folder: %s bytes; %d interleaved rounds, each run ending with sync\n' "$bytes" "$rounds"
for mode in "${modes[@]}"; do
  table_head "$mode"
  row "image build (ours)" ${times[$mode,ours]}
  row "cp -r" ${times[$mode,cp]}
  row "genisoimage -dvd-video -udf" ${times[$mode,genisoimage]}
  row "dd, fsync" ${times[$mode,dd]}
  [ -z "${BEFORE:-}" ] || row "image build of BEFORE" ${times[$mode,before]}
  printf '  median of the ratios of a round:\n'
  ratio "image build / cp" "${times[$mode,ours]}" "${times[$mode,cp]}" 1.0
  if [ "$mode" = cold ]; then
    ratio "image build / genisoimage" "${times[$mode,ours]}" "${times[$mode,genisoimage]}" 0.9
    ratio "image build / dd" "${times[$mode,ours]}" "${times[$mode,dd]}" "-"
  else
    ratio "image build / genisoimage" "${times[$mode,ours]}" "${times[$mode,genisoimage]}" "-"
    ratio "image build / dd" "${times[$mode,ours]}" "${times[$mode,dd]}" 1.1
  fi
  [ -z "${BEFORE:-}" ] || ratio "image build / that of BEFORE" "${times[$mode,ours]}" "${times[$mode,before]}" "-"
  printf '  peak memory of the image build: %s KiB (median)\n' "$(spread ${peaks[$mode]} | awk '{ printf "%d", $2 }')"
done

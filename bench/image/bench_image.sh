#!/usr/bin/env bash
# Times the disc image build of a VIDEO_TS folder of more than 4 GB against
# `cp` of the same files and `genisoimage -dvd-video -udf` of the same folder,
# in one run. Each contender ends with `sync`, so every time includes getting
# its bytes to the disk; the best of $ROUNDS rounds counts.
#   bench/image/bench_image.sh [build folder] [scratch folder]
# Targets: image build within 1.1x of cp and no slower than genisoimage.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-/tmp/strell-bench-image}
rounds=${ROUNDS:-2}
bench=$build/bin/image_bench
[ -x "$bench" ] || { echo "build the image_bench target first ($bench)"; exit 2; }
mkdir -p "$work"

# The folder: the sample clip looped to 4.3 GB of MPEG-2 program stream, made
# into a title by dvdauthor (which splits the title VOBs at 1 GiB). Kept for
# the next run.
dvd=$work/dvd
if [ ! -f "$dvd/VIDEO_TS/VTS_01_0.BUP" ]; then
  clips=$here/../../tools/clips
  echo "making a VIDEO_TS folder of more than 4 GB in $dvd ..."
  ffmpeg -hide_banner -loglevel error -y -i "$clips/ntsc.m2v" -i "$clips/tone.ac3" -c copy -f dvd "$work/clip.mpg"
  ffmpeg -hide_banner -loglevel error -y -stream_loop 13000 -i "$work/clip.mpg" -c copy -f dvd "$work/big.mpg"
  rm -rf "$dvd"
  VIDEO_FORMAT=NTSC dvdauthor -o "$dvd" -t "$work/big.mpg" >"$work/dvdauthor.log" 2>&1
  VIDEO_FORMAT=NTSC dvdauthor -o "$dvd" -T >>"$work/dvdauthor.log" 2>&1
  rm -f "$work/big.mpg"
fi
bytes=$(du -sb "$dvd/VIDEO_TS" | cut -f1)
[ "$bytes" -ge 4000000000 ] || { echo "folder is only $bytes bytes"; exit 1; }

out=$work/out
clean() { rm -rf "$out"; mkdir -p "$out"; sync; }
# Seconds of "$@" followed by sync.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  sync
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
best() { echo "$@" | tr ' ' '\n' | sort -g | head -1; }

cat "$dvd"/VIDEO_TS/* >/dev/null  # every contender starts from a warm source
t_cp=() t_gen=() t_img=()
for ((r = 1; r <= rounds; r++)); do
  clean; t_cp+=("$(timed cp -r "$dvd/VIDEO_TS" "$out/VIDEO_TS")")
  clean; t_gen+=("$(timed genisoimage -quiet -dvd-video -udf -o "$out/genisoimage.iso" "$dvd")")
  clean; t_img+=("$(timed "$bench" "$dvd/VIDEO_TS" "$out/image.dvi")")
done
udfinfo "$out/image.dvi" | grep -q '^integrity=closed$' || { echo "the image is not a closed UDF volume"; exit 1; }
clean

cp_s=$(best "${t_cp[@]}"); gen_s=$(best "${t_gen[@]}"); img_s=$(best "${t_img[@]}")
printf 'VIDEO_TS folder: %s bytes, best of %d rounds (each with sync)\n' "$bytes" "$rounds"
printf '  cp -r             %8.2f s\n' "$cp_s"
printf '  genisoimage       %8.2f s\n' "$gen_s"
printf '  image build       %8.2f s\n' "$img_s"
printf 'image build / cp          = %.3f (target <= 1.1)\n' "$(awk -v a="$img_s" -v b="$cp_s" 'BEGIN { print a / b }')"
printf 'image build / genisoimage = %.3f (target <= 1.0)\n' "$(awk -v a="$img_s" -v b="$gen_s" 'BEGIN { print a / b }')"

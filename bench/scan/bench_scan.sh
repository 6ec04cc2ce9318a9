#!/usr/bin/env bash
# Times the VOB intake's navigation-pack scan of a VOB set of more than 4 GB
# against `cat` of the same files. The scan hops from NAV pack to NAV pack, so
# it must take a fraction of the time that reading the data takes.
#   bench/scan/bench_scan.sh [build folder] [scratch folder] [sparse | muxed | first VOB of a set]
#   sparse (default): 5 GB of 1 GiB files with a real NAV pack at every VOBU
#                     start and holes between, made anew each run;
#   muxed:            the media kit's clips looped by the muxer to 4.3 GB of
#                     real program stream in 53 cells, kept for the next run;
#   a path:           the set of that VOB file, scanned as it is.
# COLD=1 drops the set's pages from the page cache (of these files only) before
# each contender, so both read from the disk.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=${2:-/tmp/strell-bench-scan}
what=${3:-sparse}
bench=$build/bin/scan_bench
vobmux=$build/bin/vobmux
[ -x "$bench" ] || { echo "build the scan_bench target first ($bench)"; exit 2; }

case "$what" in
  sparse)
    rm -rf "$work/sparse"
    mkdir -p "$work"
    "$bench" make "$work/sparse" 5000000000 61
    first=$work/sparse/DVD_kel.vob ;;
  muxed)
    first=$work/muxed/DVD_kel.vob
    if [ ! -f "$work/muxed/.complete" ]; then
      [ -x "$vobmux" ] || { echo "build the vobmux target first ($vobmux)"; exit 2; }
      rm -rf "$work/muxed"
      clips=$here/../../tools/clips
      "$vobmux" --video "$clips/ntsc.m2v" --ac3 "$clips/tone.ac3" --out "$work/muxed" \
        --cells 600 --duration 31500 | tail -n 1
      touch "$work/muxed/.complete"
    fi ;;
  *) first=$what ;;
esac
dir=$(dirname "$first")
name=$(basename "$first")
# The files of the set, by the intake's rule: the name less its last 5
# characters followed by 1, 2, 3 ... ".vob"; without a first numbered file, the
# chosen file followed by its name less ".vob" with 2, 3 ... (any case).
stored() { ls "$dir" | grep -ixF -- "$1" | head -n 1 || true; }
base=${name:0:${#name}-5}
n=1
set_files=()
if [ -z "$(stored "${base}1.vob")" ]; then
  base=${name:0:${#name}-4}
  set_files=("$dir/$(stored "$name")")
  n=2
fi
while f=$(stored "$base$n.vob"); [ -n "$f" ]; do
  set_files+=("$dir/$f")
  n=$((n + 1))
done
bytes=$(stat -L -c %s "${set_files[@]}" | paste -sd+ | bc)
echo "set: ${#set_files[@]} files, $bytes bytes"
[ "$bytes" -ge 4000000000 ] || echo "warning: the set is below 4 GB"

drop_cache() {
  [ "${COLD:-0}" = 1 ] || return 0
  python3 -c 'import os, sys
for p in sys.argv[1:]:
    fd = os.open(p, os.O_RDONLY); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED); os.close(fd)' "${set_files[@]}"
}

drop_cache
t0=$(date +%s.%N)
cat "${set_files[@]}" >/dev/null
t1=$(date +%s.%N)
cat_s=$(echo "$t1 - $t0" | bc -l)

drop_cache
scan_out=$("$bench" scan "$first")
echo "$scan_out" | head -n -1
scan_s=$(echo "$scan_out" | tail -n 1)

printf 'cat   %8.3f s\nscan  %8.3f s\n' "$cat_s" "$scan_s"
awk -v c="$cat_s" -v s="$scan_s" 'BEGIN { printf "scan takes %.4f of the time of cat\n", s / c; exit !(s < c) }'

# Shared by the whole-process benchmarks (sourced, not run): the test
# recording, memory priming, cold rounds, timing and the summary table.

# A VIDEO_TS folder of about 4.3 GB made by ffmpeg and dvdauthor (not by our
# tools): one minute of test picture and tone encoded for NTSC DVD, looped,
# authored into one title of seven chapters (dvdauthor splits the VOBs at
# 1 GiB). Made once into $1/dvd; $1/dvd.complete marks a finished one.
bench_dvd_folder() {
  local work=$1 dvd=$1/dvd
  [ -f "$dvd.complete" ] && return 0
  echo "making a VIDEO_TS folder of about 4.3 GB in $dvd ..." >&2
  rm -rf "$dvd"
  mkdir -p "$work"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=720x480:rate=30000/1001 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 60 -target ntsc-dvd -b:v 9000k -maxrate 9600k \
    "$work/clip.mpg"
  ffmpeg -hide_banner -loglevel quiet -y -stream_loop 82 -i "$work/clip.mpg" -c copy -f dvd "$work/big.mpg"
  rm -f "$work/clip.mpg"
  VIDEO_FORMAT=NTSC dvdauthor -o "$dvd" -t -c 0,10:00,20:00,30:00,40:00,50:00,60:00,70:00 "$work/big.mpg" \
    >"$work/dvdauthor.log" 2>&1
  VIDEO_FORMAT=NTSC dvdauthor -o "$dvd" -T >>"$work/dvdauthor.log" 2>&1
  rm -f "$work/big.mpg" "$work/dvdauthor.log"
  touch "$dvd.complete"
}

# This kind of machine hands free pages back to its host, and the first touch
# of such a page costs a fault that would be charged to whichever command runs
# next: touch the free memory (up to $1 bytes, leaving 1 GiB) and free it.
prime_memory() { touch_memory "$1"; }

# The same for a command whose timed part begins only after a start-up of its
# own (the station's): the touched memory is held until release_memory, called
# when that part begins. Freed before the start-up, it would be back with the
# host by then (a few seconds), and the timed part alone would pay the faults.
held_memory= holder=
hold_memory() {
  held_memory=$(mktemp)   # the holder lives as long as this file
  touch_memory "$1" "$held_memory" &
  holder=$!
  while [ ! -s "$held_memory" ] && kill -0 "$holder" 2>/dev/null; do sleep 0.05; done
}
# Lets the memory go without waiting: from any subshell of the holding shell.
release_memory() { [ -z "$held_memory" ] || rm -f "$held_memory"; }
# In the holding shell: lets it go and waits until it is free.
reap_memory() {
  release_memory
  [ -z "$holder" ] || wait "$holder" 2>/dev/null || true
  held_memory= holder=
}

# Touches up to $1 bytes of the free memory and frees it; given a file $2,
# marks it once the memory is touched and holds the memory while the file is
# there.
touch_memory() {
  python3 - "$@" <<'PY'
import os, sys, time
free = 0
for line in open('/proc/meminfo'):
    if line.startswith('MemFree:'):
        free = int(line.split()[1]) * 1024
n = min(int(sys.argv[1]), free - (1 << 30))
if n > 0:
    b = bytearray(n)
    b[::4096] = b'\1' * len(range(0, n, 4096))
if len(sys.argv) > 2:
    with open(sys.argv[2], 'w') as f:
        f.write('held\n')
    parent = os.getppid()
    # A bench that went away leaves nothing held.
    while os.path.exists(sys.argv[2]) and os.getppid() == parent:
        time.sleep(0.05)
PY
}

# Cold rounds need root: every page of the page cache goes before each run.
can_drop_caches() { [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; }
drop_caches() { sync; echo 3 >/proc/sys/vm/drop_caches; }

# Seconds of "$@" followed by sync, with its output thrown away.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  sync
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}

# min median max of the numbers given.
spread() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%7.2f %7.2f %7.2f", v[1], m, v[NR] }'
}

# The median of the per-round ratios of two equally long lists "a1 a2 ..." "b1 b2 ...".
median_ratio() {
  # shellcheck disable=SC2086  # the lists are split on purpose
  paste <(printf '%s\n' $1) <(printf '%s\n' $2) | awk '{ print $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs $rounds interleaved rounds of the contenders named in "$@", warm and,
# as root, cold (the modes run go to $modes), each round starting with the
# next contender. The caller's `one_run MODE NAME` prints a run's seconds,
# gathered in times[MODE,NAME]; its `after_run MODE NAME ROUND` runs after each.
declare -A times
modes=(warm)
interleaved_rounds() {
  local list=("$@") mode r k c
  if can_drop_caches; then modes+=(cold); else echo "not root: warm rounds only"; fi
  for mode in "${modes[@]}"; do
    for ((r = 0; r < rounds; r++)); do
      for ((k = 0; k < ${#list[@]}; k++)); do
        c=${list[(r + k) % ${#list[@]}]}
        times[$mode,$c]+="$(one_run "$mode" "$c") "
        after_run "$mode" "$c" "$r"
      done
    done
  done
}

# The head of one mode's table.
table_head() { printf '%-32s    min  median     max\n' "$1"; }

# One table row: name, then the seconds of each round.
row() {
  local name=$1
  shift
  printf '  %-28s %s s\n' "$name" "$(spread "$@")"
}

# One ratio line: label, ours, theirs, target.
ratio() { printf '  %-36s %s  (target <= %s)\n' "$1" "$(median_ratio "$2" "$3")" "$4"; }

# The machine, so figures from two runs can be compared.
machine_line() {
  printf 'machine: %s cores, %s GiB memory, load %s, kernel %s\n' "$(nproc)" \
    "$(awk '/MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo)" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(uname -r)"
}

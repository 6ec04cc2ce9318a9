#!/usr/bin/env bash
# Makes the sample clips once with Debian's ffmpeg (the build and the tests use
# the committed files): test patterns and a sine tone, as elementary streams.
#   ntsc.m2v  720x480 29.97 fps, 4:3, 90 frames, GOP 15 IPBPB.. (closed, sequence header each GOP)
#   pal.m2v   720x576 25 fps, 4:3, 72 frames, GOP 12 IPPP..
# (ffmpeg closes a GOP exactly at -g only when g - 1 is a multiple of bf + 1.)
#   tone.ac3  48 kHz stereo AC-3, 192 kbit/s
#   tone.pcm  48 kHz stereo, big-endian 16-bit PCM (DVD LPCM sample order)
# Interlaced coding, so the sequence extension says 4:2:0 non-progressive.
set -euo pipefail
cd "$(dirname "$0")"
secs=3
video() {  # name size rate gop b-frames frames source
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$7=size=$2:rate=$3" -frames:v "$6" \
    -c:v mpeg2video -pix_fmt yuv420p -b:v 2500k -maxrate 4000k -bufsize 1835k \
    -g "$4" -bf "$5" -flags +cgop+ildct+ilme -sc_threshold 1000000000 -aspect 4:3 \
    -f mpeg2video "$1"
}
video ntsc.m2v 720x480 30000/1001 15 1 90 testsrc
video pal.m2v 720x576 25 12 0 72 smptebars
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$secs" \
  -ac 2 -c:a ac3 -b:a 192k -f ac3 tone.ac3
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$secs" \
  -ac 2 -c:a pcm_s16be -f s16be tone.pcm
ls -l ntsc.m2v pal.m2v tone.ac3 tone.pcm

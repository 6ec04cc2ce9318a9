#!/usr/bin/env bash
# Makes the two source clips of the MENU_VOB templates once with Debian's ffmpeg
# (the committed files are what menugen reads):
#   logo.m2v  3 s, a test pattern with the title "STRELL-DVD" over it (the logo
#             clip of logo slot 1, played before the title)
#   menu.m2v  1 s, colour bars with "TITLE MENU" (the video manager's menu)
# Both 720x480 29.97 fps 4:3 interlaced, closed GOPs of 15 with a sequence
# header each: the menu domains of our navigation files are declared 525/60 4:3.
set -euo pipefail
cd "$(dirname "$0")/clips"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
clip() {  # name seconds source text
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "$3=size=720x480:rate=30000/1001:duration=$2" \
    -vf "drawbox=x=110:y=180:w=500:h=120:color=black@0.7:t=fill,drawtext=fontfile=$font:text='$4':fontsize=64:fontcolor=white:x=(w-text_w)/2:y=(h-text_h)/2" \
    -c:v mpeg2video -pix_fmt yuv420p -b:v 1500k -maxrate 4000k -bufsize 1835k \
    -g 15 -bf 2 -flags +cgop+ildct+ilme -sc_threshold 1000000000 -aspect 4:3 \
    -f mpeg2video "$1"
}
clip logo.m2v 3 testsrc2 "STRELL-DVD"
clip menu.m2v 1 smptebars "TITLE MENU"
ls -l logo.m2v menu.m2v

#!/usr/bin/env bash
# Installs the Debian packages the build (and, with --test, the tests) need,
# only those that are missing, so a second run is fast.
set -euo pipefail
# Configuring the tree configures the tests too, and they link the DVD readers,
# so their headers are needed even to build only the program. fonts-wine holds
# the 8-point dialog sans whose metrics the windows are laid out in.
build_pkgs=(cmake g++ make pkg-config qt6-base-dev libburn-dev libgtest-dev
            libdvdread-dev libdvdnav-dev libudfread-dev fonts-wine)
test_pkgs=(genisoimage xorriso udftools p7zip-full lsdvd ffmpeg dvdauthor xvfb xauth e2fsprogs openbox xdotool wmctrl imagemagick)
pkgs=("${build_pkgs[@]}")
[ "${1:-}" = "--test" ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

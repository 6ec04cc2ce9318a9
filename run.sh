#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station.
#   ./run.sh            start the station
#   ./run.sh some.vob   start it with a VOB file to process (drop mode)
set -euo pipefail
# A relative VOB path is the operator's, relative to where the command was typed.
if [ $# -gt 0 ] && [ -n "$1" ] && [[ "$1" != /* && "$1" != [A-Za-z]:* ]]; then
  set -- "$PWD/$1" "${@:2}"
fi
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target strell-dvd
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/bin/strell-dvd "$@"

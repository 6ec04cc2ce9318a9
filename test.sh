#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, then
# once more under AddressSanitizer and UndefinedBehaviorSanitizer.
#   ./test.sh             both runs
#   ./test.sh plain       the normal build only
#   ./test.sh sanitize    the sanitizer build only
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
mode=${1:-all}

run_suite() {  # build-folder, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 900
}

if [ "$mode" = all ] || [ "$mode" = plain ]; then
  echo "== tests"
  run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
if [ "$mode" = all ] || [ "$mode" = sanitize ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DSTRELL_SANITIZE=ON
fi

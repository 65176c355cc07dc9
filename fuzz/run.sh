#!/usr/bin/env bash
# Builds a fuzz target with clang-14 and runs it for N seconds (default 60):
#   fuzz/run.sh [seconds] [main_file|trailer|checksum_list]
# New inputs collect in fuzz/corpus-run/ (main_file), fuzz/corpus-trailer-run/ (trailer)
# or fuzz/corpus-run-checksum-list/. A trailer input that takes more than 2 seconds or
# 256 MB counts as a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
target=${2:-main_file}
target=${target#fuzz_}
build=${DEZEVIRA_FUZZ_BUILD:-build-fuzz}
case $target in
  main_file) seeds=fuzz/corpus; run=fuzz/corpus-run; limits=() ;;
  trailer) seeds=fuzz/corpus-trailer; run=fuzz/corpus-trailer-run; limits=(-timeout=2 -rss_limit_mb=256) ;;
  checksum_list) seeds=fuzz/corpus-checksum-list; run=fuzz/corpus-run-checksum-list; limits=() ;;
  *) echo "fuzz/run.sh: unknown target \"$target\"" >&2; exit 2 ;;
esac

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEZEVIRA_FUZZ=ON -DDEZEVIRA_TESTS=OFF -DDEZEVIRA_GUI=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"
mkdir -p "$run"
"$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "${limits[@]}" "$run" "$seeds"

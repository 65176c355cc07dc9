#!/usr/bin/env bash
# Builds a fuzz target with clang-14 and runs it for N seconds (default 60):
#   fuzz/run.sh [seconds] [main_file|checksum_list]
# New inputs collect in fuzz/corpus-run/ (main_file) or fuzz/corpus-run-<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
target=${2:-main_file}
build=${DEZEVIRA_FUZZ_BUILD:-build-fuzz}
case $target in
  main_file) seeds=fuzz/corpus; run=fuzz/corpus-run ;;
  checksum_list) seeds=fuzz/corpus-checksum-list; run=fuzz/corpus-run-checksum-list ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEZEVIRA_FUZZ=ON -DDEZEVIRA_TESTS=OFF -DDEZEVIRA_GUI=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"
mkdir -p "$run"
"$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "$run" "$seeds"

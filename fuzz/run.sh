#!/usr/bin/env bash
# Builds the main-file fuzz target with clang-14 and runs it for N seconds
# (default 60): fuzz/run.sh [seconds]. New inputs collect in fuzz/corpus-run/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${DEZEVIRA_FUZZ_BUILD:-build-fuzz}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEZEVIRA_FUZZ=ON -DDEZEVIRA_TESTS=OFF -DDEZEVIRA_GUI=OFF >/dev/null
cmake --build "$build" --target fuzz_main_file
mkdir -p fuzz/corpus-run
"$build/bin/fuzz_main_file" -max_total_time="$seconds" -print_final_stats=1 \
  fuzz/corpus-run fuzz/corpus

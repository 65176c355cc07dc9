#!/usr/bin/env bash
# Builds Dezevira and runs every test twice: in a normal build (warnings are errors)
# and in an AddressSanitizer + UndefinedBehaviorSanitizer build made with clang (all
# but the two tests that move gigabytes). The split, join and verify tests, which run
# the hashing threads, and the window model's tests, which run its worker thread,
# run a third time in a ThreadSanitizer build. Then builds the Debian package and
# checks it. Last, builds the Windows programs with MinGW-w64 and runs the Windows
# tests under Wine (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --windows
jobs=$(nproc)

echo "== normal build =="
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEZEVIRA_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDEZEVIRA_SANITIZE=ON -DDEZEVIRA_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE 'large|xfs'
# (The tests labelled large and xfs move gigabytes through the same code the other
# tests cover; they run in the normal build above.)

echo "== ThreadSanitizer build (split, join, verify, the window model's worker) =="
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DDEZEVIRA_TSAN=ON -DDEZEVIRA_GUI=OFF -DDEZEVIRA_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target splitset_tests frontend_tests
TSAN_OPTIONS=halt_on_error=1 timeout 900 build-tsan/bin/splitset_tests
TSAN_OPTIONS=halt_on_error=1 timeout 300 build-tsan/bin/frontend_tests

echo "== Debian package =="
bash tests/package/package_test.sh

echo "== Windows (MinGW-w64 build, tests under Wine) =="
bash scripts/windows.sh

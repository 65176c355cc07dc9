#!/usr/bin/env bash
# The window program against the command line under Wine: a split and a join of
# the same file through dezevira.exe (started with the file, "Go !" pressed, until
# the box that tells the end) and through dezevira-cli.exe, in the same run, and
# how soon the window is on screen. Prints medians and the ratios window/command line.
# Needs the programs of scripts/windows.sh (run it, or with --build, first).
# Usage: bench/windows/window.sh [SIZE_MB [ROUNDS [FOLDER]]]   (default 512 MB, 5 rounds, a folder in /tmp)
# BENCH_BARE_X=1 runs the programs on a display without a resource database.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
size=${1:-512}
rounds=${2:-5}
folder=${3:-}
programs=dist/windows/x86_64
for program in dezevira.exe dezevira-cli.exe; do
  [ -f "$programs/$program" ] || { echo "no $programs/$program: run bash scripts/windows.sh --build first" >&2; exit 1; }
done
out=build-bench-windows
mkdir -p "$out"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static bench/windows/window_bench.cpp \
  -o "$out/window_bench.exe"

work=$(mktemp -d "${folder:-/tmp}/dezevira-window-bench.XXXXXX")
source scripts/wine_session.sh
trap 'wine_session_end; rm -rf "$work"' EXIT
wine_session_start "$root/$out/wine-prefix"
# BENCH_BARE_X=1: a display without a resource database, as a bare Xvfb is.
[ -n "${BENCH_BARE_X:-}" ] && unset XENVIRONMENT

cp "$programs/dezevira.exe" "$programs/dezevira-cli.exe" "$work/"
head -c $((size * 1024 * 1024)) /dev/urandom >"$work/data.bin"
echo "File system of the data: $(stat -f -c %T "$work"); $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); display $([ -n "${XENVIRONMENT:-}" ] && echo 'with a resource database' || echo bare)"
wine "$out/window_bench.exe" "$(winepath -w "$work")" "$(winepath -w "$work/dezevira.exe")" \
  "$(winepath -w "$work/dezevira-cli.exe")" "$size" "$rounds"

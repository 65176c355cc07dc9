#!/usr/bin/env bash
# Measures the two SHA-256 implementations the Windows build could use, under Wine:
# the system's BCrypt and libgcrypt (the one it uses). Needs what scripts/windows.sh
# installs (bash scripts/deps.sh --windows).
# Usage: bench/windows/sha256.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-bench-windows
mkdir -p "$out"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static bench/windows/sha256_backends.cpp \
  -o "$out/sha256_backends.exe" -lbcrypt -lgcrypt -lgpg-error -lws2_32
export WINEPREFIX=$PWD/$out/wine-prefix WINEDEBUG=-all
display=:$((90 + RANDOM % 400))
Xvfb "$display" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
[ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1 </dev/null
grep -o -m1 -w sha_ni /proc/cpuinfo >/dev/null && echo "CPU: has SHA instructions" || echo "CPU: no SHA instructions"
wine "$out/sha256_backends.exe"

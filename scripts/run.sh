#!/usr/bin/env bash
# Builds Dezevira (Release) into build/ and starts the window with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEZEVIRA_TESTS=OFF >/dev/null
cmake --build build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on; use build/bin/dezevira-cli instead (build/bin/dezevira-cli --help)." >&2
  exit 1
fi
exec build/bin/dezevira "$@"

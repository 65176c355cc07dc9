#!/usr/bin/env bash
# Saves pictures of the main window, the About window and the segment-size dialog,
# and of the boxes a damaged set brings up (a join, "Verify Set..."), to docs/: builds what is needed into build-screenshots/, then runs the program
# on a virtual X display (Xvfb), where it shows each window and saves it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build-screenshots -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEZEVIRA_TESTS=ON >/dev/null
cmake --build build-screenshots --target dezevira_screenshots
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
  build-screenshots/bin/dezevira_screenshots "$PWD/docs"
echo "Saved docs/main-window.png, docs/main-window-dark.png, docs/about-window.png," \
  "docs/segment-size-dialog.png," \
  "docs/damaged-join.png and docs/verify-set.png"

#!/usr/bin/env bash
# Saves docs/branded-window.png: a copy of the program branded with
# `dezevira-cli brand` (title, link caption, address and the banner drawn by
# assets/banner.sh), started on a virtual X display (Xvfb) and photographed there
# with ImageMagick's `import`, cropped to the main window and its frame.
#
# The window frame with the title comes from twm when it is installed (apt-get
# install twm); without a window manager the picture shows the window without a
# frame, and the script prints the title the window asked for.
#
# BUILD_DIR names the build directory to use (default: build-screenshots).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-screenshots}
title="Hilltop Files - splitter"
caption="Visit hilltop.example"
url="https://hilltop.example/files"

bash scripts/deps.sh
for tool in import xwininfo twm; do
  command -v "$tool" >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      imagemagick x11-utils twm >/dev/null
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target dezevira dezevira-cli

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
program_pid=""
stop() {
  # Ends what this script started, the program first, and waits for each.
  for pid in $program_pid $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT

"$build/bin/dezevira-cli" brand "$build/bin/dezevira" --title "$title" \
  --link-caption "$caption" --url "$url" --banner assets/banner.jpg -o "$work/dezevira-branded"
"$build/bin/dezevira-cli" brand --show "$work/dezevira-branded"

# A free display number: the first without a lock file.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done
Xvfb ":$display" -screen 0 800x600x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || { echo "branded-screenshot: Xvfb did not start" >&2; exit 1; }

if command -v twm >/dev/null; then
  # Windows go where they ask to be (centred), without asking the user to place
  # them. Xvfb has only its built-in core font, "fixed".
  printf '%s\n' 'RandomPlacement' 'UsePPosition "on"' 'NoGrabServer' \
    'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
    'IconManagerFont "fixed"' \
    'Color { TitleBackground "#3a6ea5" TitleForeground "white" BorderColor "#3a6ea5" }' \
    >"$work/twmrc"
  twm -f "$work/twmrc" >"$work/twm.log" 2>&1 &
  wm_pid=$!
  sleep 0.5
else
  echo "branded-screenshot: no twm, so the picture shows the window without its frame" >&2
fi

# The copy runs from the temporary folder, where it may write (it does not
# relocate itself), with the X platform of Qt.
QT_QPA_PLATFORM=xcb "$work/dezevira-branded" >"$work/program.log" 2>&1 &
program_pid=$!

# Waits for the main window, found by the title the trailer gave it.
window=""
for _ in $(seq 100); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" | awk '{print $1}' | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "branded-screenshot: no window titled \"$title\"" >&2; cat "$work/program.log" >&2; exit 1; }
sleep 1  # let it paint

echo "Window title: $(xprop -id "$window" _NET_WM_NAME | sed 's/^[^=]*= //')"

# The window's rectangle on the screen, with the frame the window manager put
# around it (its parent window) when there is one.
geometry() {
  local info x y w h
  info=$(xwininfo -id "$1")
  x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  w=$(awk '/Width:/ {print $NF}' <<<"$info")
  h=$(awk '/Height:/ {print $NF}' <<<"$info")
  echo "${w}x${h}+${x}+${y}"
}
frame=$window
parent=$(xwininfo -id "$window" -children | awk '/Parent window id:/ {print $4}')
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
if [ -n "$wm_pid" ] && [ "$parent" != "$root" ]; then
  frame=$parent
fi

import -window root "$work/screen.png"
mkdir -p docs
convert "$work/screen.png" -crop "$(geometry "$frame")" +repage docs/branded-window.png
echo "Saved docs/branded-window.png"

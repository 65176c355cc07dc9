#!/usr/bin/env bash
# Saves pictures of the Windows window program's three windows, as Wine draws
# them on a virtual X display (Xvfb), to build-win64/screenshots/ (or the folder
# given): run scripts/windows.sh --build first. Needs xwd (x11-apps) and
# ImageMagick's convert (imagemagick), which it installs when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-win64/screenshots}
helper=build-win64/bin/windows_gui_screenshots.exe
[ -f "$helper" ] || cmake --build build-win64 --target windows_gui_screenshots
for package in x11-apps imagemagick; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package"
done

export WINEPREFIX=$PWD/build-win64/wine-prefix WINEDEBUG=-all
display=:$((90 + RANDOM % 400))
Xvfb "$display" -nolisten tcp -screen 0 1024x768x24 -dpi 96 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
program=
trap 'kill $program 2>/dev/null; WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true; kill "$xvfb" 2>/dev/null || true' EXIT

mkdir -p "$out"
# shot CAPTION FILE: the window of that caption, once it is there.
shot() {
  local tries=0
  until xwininfo -name "$1" >/dev/null 2>&1 || ((tries++ >= 300)); do sleep 0.1; done
  sleep 1  # painted
  xwd -silent -name "$1" | /usr/bin/convert xwd:- "$out/$2"
}
# show [MODE]: the helper in that mode, the one before it closed first.
show() {
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    local tries=0
    while xwininfo -name "Dado Dezevira" >/dev/null 2>&1 && ((tries++ < 100)); do sleep 0.1; done
  fi
  wine "$helper" "$@" >/dev/null 2>&1 &
  program=$!
}
show
shot "Dado Dezevira" windows-main-window.png
shot "About ..." windows-about-window.png
shot "File Segment Size" windows-segment-size-dialog.png
show running
shot "42% - Dado Dezevira" windows-main-window-running.png
show box
shot "Error" windows-no-file-selected.png
echo "Saved $out/windows-main-window.png, windows-about-window.png, windows-segment-size-dialog.png," \
  "windows-main-window-running.png and windows-no-file-selected.png"

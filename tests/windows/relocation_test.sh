#!/usr/bin/env bash
# The start-up's relocation on Windows, under Wine. A program on read-only media
# (a tmpfs mounted read-only: Wine shows its files as read-only, and the
# attribute cannot be cleared) copies itself to C:\<name>\<name> on the Windows
# drive, starts the copy and ends; a second start starts that copy as it is; the
# same program with its relocation switch (the low byte of the MZ header's e_cblp
# field) set to 0 runs where it is. The program is the start-up probe, which
# records what each process did.
# With the window program and its tests given, the window program is put on the
# same media and its test (GuiRelocationTest in gui_program_test.cpp) starts it
# there twice: each time the copy comes up with its window.
# Mounting needs root: without it, or without tmpfs, the test is skipped (77).
# Usage: relocation_test.sh WINE_RUN PROBE.exe WINEPREFIX [dezevira.exe GUI_TESTS.exe]
set -uo pipefail
source "$(dirname "$0")/../script_checks.sh"

wine_run=$(realpath "$1")
probe=$(realpath "$2")
prefix=$3
gui=${4:+$(realpath "$4")}
gui_tests=${5:+$(realpath "$5")}
[ "$(id -u)" -eq 0 ] || { echo "mounting a read-only file system needs root"; exit 77; }
work=$(mktemp -d)
media=$work/media
name=dezevira-relocation-$$.exe
off=switched-off-$name
window=dezevira-window-relocation-$$.exe
cleanup() {
  umount -l "$media" 2>/dev/null
  rm -rf "$work" "$prefix/drive_c/$name" "$prefix/drive_c/$off" "$prefix/drive_c/$window"
}
trap cleanup EXIT

mkdir "$media"
mount -t tmpfs -o size=64m tmpfs "$media" || { echo "cannot mount a tmpfs here"; exit 77; }
cp "$probe" "$media/$name"
cp "$probe" "$media/$off"
printf '\0' | dd of="$media/$off" bs=1 seek=2 conv=notrunc status=none
chmod 0555 "$media/$name" "$media/$off"
[ -n "$gui" ] && cp "$gui" "$media/$window" && chmod 0555 "$media/$window"
mount -o remount,ro "$media" || { echo "cannot make the tmpfs read-only"; exit 77; }

# Windows names for our files: Wine's drive Z: is the Linux root.
windows_name() { printf 'Z:%s' "${1//\//\\}"; }
record=$work/record
export DEZEVIRA_PROBE_RECORD
DEZEVIRA_PROBE_RECORD=$(windows_name "$record")
copy="C:\\$name\\$name"

# run PROGRAM EXITS: starts PROGRAM afresh and waits until EXITS processes have
# recorded their end (a relocated copy runs on after the program that started it).
run() {
  rm -f "$record"
  "$wine_run" "$1" >/dev/null 2>&1
  local tries=0
  while [ "$(grep -c '^event=exit' "$record" 2>/dev/null)" -lt "$2" ] && ((tries < 300)); do
    sleep 0.1
    tries=$((tries + 1))
  done
}
# recorded SELF FIELDS: the start line of SELF holds every tab-separated FIELDS item.
recorded() {
  local line
  line=$(grep -F "event=start"$'\t'"self=$1"$'\t' "$record") || return 1
  shift
  local item
  for item in "$@"; do [[ $'\t'"$line"$'\t' == *$'\t'"$item"$'\t'* ]] || return 1; done
}

# --- first start: the copy is written and started -----------------------------
run "$media/$name" 2
expect "the program on read-only media asks to end" recorded "$(windows_name "$media/$name")" quit=1 error=
expect "the copy runs from C:\\$name, not asked to end" \
  recorded "$copy" "cwd=C:\\$name" quit=0 error=
expect "the copy holds the program's bytes" cmp -s "$prefix/drive_c/$name/$name" "$probe"

# --- second start: the same copy is started as it is --------------------------
before=$(stat -c '%i %Y %s' "$prefix/drive_c/$name/$name")
sleep 1
run "$media/$name" 2
expect "a second start starts the copy again" recorded "$copy" quit=0 error=
expect "without writing it again" test "$(stat -c '%i %Y %s' "$prefix/drive_c/$name/$name")" = "$before"

# --- the switch off: no copy ---------------------------------------------------
run "$media/$off" 1
expect "with the switch off the program runs where it is" \
  recorded "$(windows_name "$media/$off")" quit=0 error=
expect "and writes no copy" test ! -e "$prefix/drive_c/$off"
expect "and starts nothing else" test "$(grep -c '^event=start' "$record")" = 1

# --- the window program ---------------------------------------------------------
if [ -n "$gui" ]; then
  gui_run() {
    DEZEVIRA_READ_ONLY_PROGRAM=$(windows_name "$media/$window") "$wine_run" "$gui_tests" \
      --gtest_filter=GuiRelocationTest.* >"$work/gui.log" 2>&1 &&
      grep -q '^\[  PASSED  \] 1 test' "$work/gui.log" && ! grep -q '^\[  SKIPPED' "$work/gui.log" ||
      { cat "$work/gui.log"; return 1; }
  }
  expect "the window program relocates and its copy shows its window" gui_run
fi

echo "$passes passed, $failures failed"
((failures == 0))

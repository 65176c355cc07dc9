#!/usr/bin/env bash
# The three windows at 144 dpi (150 %): the layout test run once more in a
# process that Wine starts with the display's dpi set to 144, and told to insist
# on it, so that a run that silently stayed at 96 dpi fails. The dpi is the
# prefix's user setting, read by each process as it starts: CTest runs this test
# alone, and the setting is put back as it was whatever happens.
# Usage: gui_dpi_test.sh WINE_RUN LAYOUT_TESTS.exe
set -uo pipefail
wine_run=$(realpath "$1")
tests=$(realpath "$2")
key='HKCU\Control Panel\Desktop'

before=$("$wine_run" reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' |
  sed -n 's/.*LogPixels[[:space:]]*REG_DWORD[[:space:]]*0x\([0-9a-fA-F]*\).*/\1/p')
restore() {
  if [ -n "$before" ]; then
    "$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d $((16#$before)) /f >/dev/null 2>&1
  else
    "$wine_run" reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
}
trap restore EXIT
"$wine_run" reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  { echo "cannot set the display's dpi in the Wine prefix"; exit 1; }
DEZEVIRA_EXPECTED_DPI=144 "$wine_run" "$tests"

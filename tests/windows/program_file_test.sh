#!/usr/bin/env bash
# The Windows programs as files: the window program is a program of the GUI
# subsystem (starting it opens no console), the command-line one of the console
# subsystem; both import nothing but Windows' own DLLs (they run without MinGW's
# beside them); the window program carries its icon, its version (1.0.0, "Dado
# Dezevira") and its manifest (common controls 6, per-monitor DPI awareness,
# Windows 7 and later, run as the user who starts it).
# Usage: program_file_test.sh TOOL_PREFIX VERSION dezevira.exe dezevira-cli.exe
#   TOOL_PREFIX: x86_64-w64-mingw32 or i686-w64-mingw32 (its objdump and windres)
set -uo pipefail
source "$(dirname "$0")/../script_checks.sh"

prefix=$1 version=$2 gui=$3 cli=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Windows' own DLLs, in lower case: what every Windows has.
system_dlls=" kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll ole32.dll oleaut32.dll
  advapi32.dll msvcrt.dll bcrypt.dll ws2_32.dll uxtheme.dll dwmapi.dll shlwapi.dll "

subsystem() { "$prefix-objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
imports() { "$prefix-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'; }
only_system_dlls() {
  local dll
  for dll in $(imports "$1"); do
    [[ $system_dlls == *" $dll "* ]] || { echo "  $1 imports $dll"; return 1; }
  done
  [ -n "$(imports "$1")" ]
}

expect "dezevira.exe is a GUI program" test "$(subsystem "$gui")" = "(Windows GUI)"
expect "dezevira-cli.exe is a console program" test "$(subsystem "$cli")" = "(Windows CUI)"
expect "dezevira.exe needs only Windows' own DLLs" only_system_dlls "$gui"
expect "dezevira-cli.exe needs only Windows' own DLLs" only_system_dlls "$cli"

# The resources, as the resource compiler reads them back from the program.
"$prefix-windres" -i "$gui" -O rc -o "$work/resources.rc" 2>"$work/windres.err" ||
  { cat "$work/windres.err"; echo "FAIL: the resources of $gui cannot be read"; exit 1; }
has() { grep -qF -- "$1" "$work/resources.rc"; }
commas=${version//./, }
expect "an icon group" has "Type: group icon"
expect "the icon in the sizes from 16 to 256 pixels" test "$(sed -n '/Type: group icon/,/^END/p' "$work/resources.rc" |
  grep -c 'Element no')" -ge 7
expect "the file version" has "FILEVERSION $commas, 0"
expect "the product version" has "PRODUCTVERSION $commas, 0"
expect "the product's name" has 'VALUE "ProductName", "Dado Dezevira"'
expect "the version text" has "VALUE \"ProductVersion\", \"$version\""
expect "the program's file name" has 'VALUE "OriginalFilename", "dezevira.exe"'
expect "a manifest" has "RT_MANIFEST"
expect "the manifest asks for common controls 6" has 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
expect "per-monitor v2 DPI awareness, per-monitor as the fallback" has 'PerMonitorV2, PerMonitor</dpiAwareness>'
expect "per-monitor DPI awareness for systems before Windows 10" has '>true/pm</dpiAware>'
expect "Windows 7 is a supported system" has '<supportedOS Id=""{35138b9a-5d96-4fbd-8e2d-a2440225f93a}""/>'
expect "Windows 10 and 11 are supported systems" has '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>'
expect "it runs as the user who starts it" has 'level=""asInvoker""'
expect "the manifest's version" has "version=\"\"$version.0\"\""

echo "$passes passed, $failures failed"
((failures == 0))

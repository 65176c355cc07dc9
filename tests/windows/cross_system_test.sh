#!/usr/bin/env bash
# The Windows dezevira-cli.exe (run through WINE_RUN) against the Linux
# dezevira-cli: for the same file and size both write the same set, byte for byte;
# a set made on either system joins and verifies on the other; brand works on the
# .exe and the branded program still runs.
# Usage: cross_system_test.sh WINE_RUN WINDOWS_CLI LINUX_CLI BANNER.jpg
set -uo pipefail
source "$(dirname "$0")/../script_checks.sh"

wine_run=$(realpath "$1")
windows_cli=$(realpath "$2")
linux_cli=$(realpath "$3")
banner=$(realpath "$4")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# The Windows program sees this folder as its current one, so every name it is
# given here is relative: a Linux path means nothing to it.
win() { "$wine_run" "$windows_cli" "$@"; }

# Source files: bytes of every value over several segments, a file that fills its
# last segment exactly, an empty one, and a name that is not ASCII.
head -c $((3 * 1024 * 1024 + 12345)) /dev/urandom >data.bin
head -c $((2 * 1024)) /dev/urandom >exact.bin
: >empty.bin
printf 'Grüße aus 東京\n%.0s' {1..500} >"Grüße-東京.txt"

# same_folders A B: the same names with the same bytes in both folders.
same_folders() {
  diff -r "$1" "$2" >/dev/null && [ "$(ls "$1" | wc -l)" -gt 0 ]
}

# --- the same set from both systems --------------------------------------------
while read -r name size; do
  rm -rf linux windows
  mkdir linux windows
  cp -- "$name" linux/ && cp -- "$name" windows/
  expect "$name in ${size} KB: Linux splits" \
    bash -c 'cd linux && "$0" split --quiet --size-kb "$1" -- "$2"' "$linux_cli" "$size" "$name"
  expect "$name in ${size} KB: Windows splits" \
    bash -c 'cd windows && "$0" "$1" split --quiet --size-kb "$2" -- "$3"' \
    "$wine_run" "$windows_cli" "$size" "$name"
  expect "$name in ${size} KB: both sets are the same bytes" same_folders linux windows

  # Each system joins and verifies the other's set.
  rm -f "linux/$name" "windows/$name"
  expect "$name: Windows verifies the Linux set" \
    bash -c 'cd linux && "$0" "$1" verify --quiet -- "$2.fsm"' "$wine_run" "$windows_cli" "$name"
  expect "$name: Windows joins the Linux set" \
    bash -c 'cd linux && "$0" "$1" join --quiet -- "$2.fsm"' "$wine_run" "$windows_cli" "$name"
  expect "$name: joined on Windows, the same bytes" cmp -s "$name" "linux/$name"
  expect "$name: Linux verifies the Windows set" \
    bash -c 'cd windows && "$0" verify --quiet -- "$1.fsm"' "$linux_cli" "$name"
  expect "$name: Linux joins the Windows set" \
    bash -c 'cd windows && "$0" join --quiet -- "$1.fsm"' "$linux_cli" "$name"
  expect "$name: joined on Linux, the same bytes" cmp -s "$name" "windows/$name"
done <<'CASES'
data.bin 1400
data.bin 1
exact.bin 1
empty.bin 1400
Grüße-東京.txt 3
CASES

# A damaged segment is found on Windows too, and the join writes nothing.
rm -rf damaged && mkdir damaged && cp data.bin damaged/
(cd damaged && "$linux_cli" split --quiet --size-kb 1024 data.bin) && rm damaged/data.bin
printf 'X' | dd of=damaged/data.bin.2.fss bs=1 seek=100 conv=notrunc status=none
check "Windows verify finds the damaged segment" 1 "~data\.bin\.2\.fss" "" -- \
  bash -c 'cd damaged && "$0" "$1" verify --quiet data.bin.fsm' "$wine_run" "$windows_cli"
check "Windows join refuses the damaged set" 1 "" "~damaged" -- \
  bash -c 'cd damaged && "$0" "$1" join --quiet data.bin.fsm' "$wine_run" "$windows_cli"
expect "Windows join left no file behind" test ! -e damaged/data.bin

# --- brand on a Windows program file -------------------------------------------
cp "$windows_cli" program.exe
cp "$banner" .
expect "brand writes a trailer onto the .exe" \
  win brand program.exe --title "Cross Title" --link-caption "Visit" \
  --url "https://example.invalid/" --banner "$(basename "$banner")" -o branded.exe
check "Windows shows the trailer it wrote" 0 "~Cross Title" "" -- win brand --show branded.exe
check "Linux shows the same trailer" 0 "~Cross Title" "" -- "$linux_cli" brand --show branded.exe
check "the branded program still runs" 0 "~^dezevira-cli [0-9]" "" -- "$wine_run" "$work/branded.exe" --version
expect "branding leaves the program itself as it was" cmp -s program.exe "$windows_cli"

# An .exe followed by someone else's data (an installer's payload) is refused on
# both systems, writing nothing, and its data is dropped only when asked.
head -c 100000 /dev/urandom >payload
cat program.exe payload >setup.exe
cp setup.exe setup.orig
refusal="~setup\.exe: 100000 bytes follow the program and are not a Dezevira trailer"
check "Windows refuses other data after an .exe" 1 "" "$refusal" -- win brand setup.exe --title T
check "Linux refuses other data after an .exe" 1 "" "$refusal" -- "$linux_cli" brand setup.exe --title T
expect "the refused .exe is as it was" cmp -s setup.exe setup.orig
check "Windows shows the other data" 0 "~^100000 bytes of other data after the program" "" -- \
  win brand --show setup.exe
check "Windows drops it when asked" 0 "~^Dropped 100000 bytes of other data after the program" "" -- \
  win brand setup.exe --title "Cross Title" --link-caption "Visit" --url "https://example.invalid/" \
  --banner "$(basename "$banner")" --drop-other-data
expect "what remains is the program with its trailer" cmp -s setup.exe branded.exe

echo "$passes passed, $failures failed"
((failures == 0))

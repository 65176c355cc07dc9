#!/usr/bin/env bash
# dezevira-cli.exe under Wine with the places Windows users give it: joined bytes
# and split input through pipes (Wine's own standard handles, and cmd's redirections),
# and -C / -o with drive letters (Z:, which Wine maps to the Linux root, and C:,
# the prefix's own drive) and the long-path form \\?\Z:\... The data holds CR LF,
# lone LF and CR, and 0x1A bytes, which a text-mode stream would change or stop at.
# Usage: cli_paths_test.sh WINE_RUN WINDOWS_CLI WINEPREFIX
set -uo pipefail
source "$(dirname "$0")/../script_checks.sh"

wine_run=$(realpath "$1")
windows_cli=$(realpath "$2")
prefix=$3
work=$(mktemp -d)
on_c=dezevira-paths-$$
trap 'rm -rf "$work" "$prefix/drive_c/$on_c"' EXIT
cd "$work" || exit 1
mkdir "$prefix/drive_c/$on_c" || { echo "no drive C: in $prefix"; exit 1; }

# cmd starts the program by its name from the current folder.
cp "$windows_cli" dezevira-cli.exe
win() { "$wine_run" "$work/dezevira-cli.exe" "$@"; }
# A Linux path as Windows names it: drive Z: is the Linux root.
windows_name() { printf 'Z:%s' "${1//\//\\}"; }
here=$(windows_name "$work")

# Three segments of 1 KB and a bit, each with text-mode traps in it.
for _ in $(seq 1 120); do printf 'line\r\nlone LF\nlone CR\r\x1a end of file?\x1a\r\n'; done >data.bin
head -c 77 /dev/urandom >>data.bin
expect "the data holds 0x1A and CR LF" grep -q $'\x1a\r' data.bin
expect "Windows splits the data" win split --quiet --size-kb 1 data.bin
expect "the set has more than one segment" test -e data.bin.3.fss

# --- joined bytes to standard output, split input from standard input ---------
expect "join -o - through Wine's stdio gives the bytes exactly" \
  bash -c '"$0" "$1" join --quiet -o - data.bin.fsm | cmp -s - data.bin' "$wine_run" "$work/dezevira-cli.exe"
rm -f out.bin
expect "cmd runs join -o - into a file" \
  "$wine_run" cmd /c "dezevira-cli.exe join --quiet -o - data.bin.fsm > out.bin"
expect "through cmd's redirection, the bytes exactly" cmp -s out.bin data.bin

mkdir piped
expect "cmd pipes join -o - into split -" \
  "$wine_run" cmd /c "dezevira-cli.exe join --quiet -o - data.bin.fsm | dezevira-cli.exe split --quiet --size-kb 1 -C piped - --name=cmdpipe.bin"
expect "split - reads Wine's standard input" \
  bash -c 'cd piped && "$0" "$1" split --quiet --size-kb 1 - --name=wine.bin <../data.bin' \
  "$wine_run" "$work/dezevira-cli.exe"
expect "cmd feeds split - from a file" \
  "$wine_run" cmd /c "dezevira-cli.exe split --quiet --size-kb 1 -C piped - --name=cmd.bin < data.bin"
for name in wine.bin cmd.bin cmdpipe.bin; do
  expect "$name: the set read from the pipe is the file's own" cmp -s "piped/$name.2.fss" data.bin.2.fss
  expect "$name: it joins to the bytes exactly" win join --quiet -o "$here\\piped\\$name" "piped/$name.fsm"
  expect "$name: joined, the bytes exactly" cmp -s "piped/$name" data.bin
done

# --- -C and -o with drive letters and the long-path form ------------------------
mkdir z long long-split z-split
c_folder="C:\\$on_c"
while read -r what option place result; do
  rm -f "$result"
  expect "join $option $what" win join --quiet "$option" "$place" data.bin.fsm
  expect "join $option $what: the bytes exactly" cmp -s "$result" data.bin
done <<CASES
Z:\\... -o $here\\z\\joined.bin z/joined.bin
Z:/... -o ${here//\\//}/z/slashes.bin z/slashes.bin
C:\\... -o $c_folder\\joined.bin $prefix/drive_c/$on_c/joined.bin
\\\\?\\Z:\\... -o \\\\?\\$here\\long\\joined.bin long/joined.bin
Z:\\... -C $here\\z z/data.bin
C:\\... -C $c_folder $prefix/drive_c/$on_c/data.bin
\\\\?\\Z:\\... -C \\\\?\\$here\\long long/data.bin
CASES

while read -r what place folder; do
  expect "split -C $what" win split --quiet --size-kb 1 -C "$place" data.bin
  expect "split -C $what: the same set" cmp -s "$folder/data.bin.3.fss" data.bin.3.fss
  expect "split -C $what: it joins where it lies" win join --quiet -o "$place\\again.bin" "$place\\data.bin.fsm"
  expect "split -C $what: joined, the bytes exactly" cmp -s "$folder/again.bin" data.bin
done <<CASES
Z:\\... $here\\z-split z-split
\\\\?\\Z:\\... \\\\?\\$here\\long-split long-split
CASES

# A folder that is not there is refused before anything is written.
check "join -C into a missing folder on a drive" 1 "" "~missing" -- \
  win join --quiet -C "$here\\missing" data.bin.fsm
expect "nothing was written for it" test ! -e missing

echo "$passes passed, $failures failed"
((failures == 0))

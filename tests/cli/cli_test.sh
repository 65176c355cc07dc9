#!/usr/bin/env bash
# Drives the built dezevira-cli like a user's script does and checks exit codes,
# stdout and stderr. Usage: cli_test.sh PATH/TO/dezevira-cli
set -uo pipefail

cli=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work"

failures=0
passes=0

# check NAME EXPECTED_EXIT EXPECTED_STDOUT EXPECTED_STDERR -- COMMAND...
# Expected outputs are exact texts ("" for empty) or, when they start with "~", a
# grep -E pattern that must match.
check() {
  local name=$1 want_exit=$2 want_out=$3 want_err=$4
  shift 5
  local out err code
  out=$("$@" 2>"$work/.stderr") && code=0 || code=$?
  err=$(cat "$work/.stderr")
  local ok=1
  [ "$code" -eq "$want_exit" ] || { echo "  exit $code, expected $want_exit"; ok=0; }
  match "$out" "$want_out" || { echo "  stdout: [$out], expected [$want_out]"; ok=0; }
  match "$err" "$want_err" || { echo "  stderr: [$err], expected [$want_err]"; ok=0; }
  if ((ok)); then passes=$((passes + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

match() {
  local actual=$1 expected=$2
  if [[ $expected == "~"* ]]; then grep -Eq -- "${expected:1}" <<<"$actual"; else [ "$actual" = "$expected" ]; fi
}

expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

# --- usage -------------------------------------------------------------------
check "help"                 0 "~^Usage:" ""                 -- "$cli" --help
check "version"              0 "~^dezevira-cli [0-9]+\.[0-9]+" "" -- "$cli" --version
check "no command"           2 "" "~a command is needed"     -- "$cli"
check "unknown command"      2 "" "~unknown command"         -- "$cli" frobnicate
check "split without path"   2 "" "~exactly one PATH"        -- "$cli" split
check "split two paths"      2 "" "~exactly one PATH"        -- "$cli" split a b
check "join without path"    2 "" "~exactly one PATH"        -- "$cli" join
check "verify without path"  2 "" "~exactly one PATH"        -- "$cli" verify
check "verify two paths"     2 "" "~exactly one PATH"        -- "$cli" verify a b
for bad in 0 -5 abc 1.5 1000000001 ""; do
  check "size $bad"          2 "" "~--size-kb takes"         -- "$cli" split --size-kb "$bad" x
done
check "size without value"   2 "" "~needs a value"           -- "$cli" split x --size-kb

# --- split and join ----------------------------------------------------------
head -c 3000 /dev/urandom >data.bin
check "split"                0 "Done!!" ""                   -- "$cli" split --size-kb 1 data.bin
expect "three segments"      test -f data.bin.3.fss -a ! -e data.bin.4.fss
expect "segment sizes"       test "$(stat -c %s data.bin.1.fss data.bin.3.fss | tr '\n' ' ')" = "1024 952 "
expect "main file"           test "$(printf 'Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don'"'"'t modify!\r\ndata.bin\r\n3\r\n')" = "$(cat data.bin.fsm)"
mv data.bin data.orig
check "join"                 0 "Complete!" ""                -- "$cli" join data.bin.fsm
expect "join is byte-exact"  cmp -s data.bin data.orig

check "max size accepted"    0 "Done!!" ""                   -- "$cli" split --size-kb=1000000000 data.orig
expect "one segment"         cmp -s data.orig.1.fss data.orig

# The path is used exactly as given, blanks included: "b " is split as "b " (and
# refused, since its set could never be joined), and a main file "set.fsm " is read.
printf 'blank' >"b "
check "untrimmed split path" 1 "" "Cannot create file \"$work/b .fsm\". A main file cannot record a name that begins or ends with a blank or a control character." \
                                                             -- "$cli" split "b "
expect "nothing written for 'b '" test ! -e "b .fsm" -a ! -e "b .1.fss"
printf 'one' >one
"$cli" split one >/dev/null && mv one.fsm "one.fsm " && rm one
check "untrimmed join path"  0 "Complete!" ""                -- "$cli" join "one.fsm "
expect "joined from 'one.fsm '" test "$(cat one)" = one

# A path that begins with a dash, after "--".
printf 'dash' >-d
check "dash path"            0 "Done!!" ""                   -- "$cli" split -- -d
expect "segment of '-d'"     test -f ./-d.1.fss

# --- errors --------------------------------------------------------------------
check "missing source"       1 "" "Can't read file specified.  Try again." -- "$cli" split nothing-here
printf 'not a main file\r\n' >bad.fsm
check "corrupted main file"  1 "" "File is corrupted."        -- "$cli" join bad.fsm
check "missing main file"    1 "" "Cannot open file \"$work/absent.fsm\". No such file or directory." \
                                                             -- "$cli" join absent.fsm
head -c 5000 /dev/urandom >gap.bin
"$cli" split --size-kb 1 gap.bin >/dev/null
mv gap.bin gap.keep
rm gap.bin.2.fss
check "missing segment"      1 "" "Cannot open file \"$work/gap.bin.2.fss\". No such file or directory." \
                                                             -- "$cli" join gap.bin.fsm
expect "no output after a failed join" test ! -e gap.bin
expect "no temporary left behind" test -z "$(ls -A | grep dezevira)"

# --- checksum lists, verified joins, verify ---------------------------------------
seq 1 1000 | head -c 3000 >sum.bin  # no "X" in it
check "split with a list"    0 "Done!!" ""                   -- "$cli" split --size-kb 1 sum.bin
expect "list beside the set" test -f sum.bin.sha256sums
check "sha256sum -c checks the set" 0 "~sum.bin.3.fss: OK" "" -- sha256sum -c sum.bin.sha256sums
check "verify a good set"    0 "All 3 segment files are intact." "" -- "$cli" verify sum.bin.fsm
mv sum.bin sum.orig
printf 'X' | dd of=sum.bin.2.fss bs=1 seek=7 conv=notrunc status=none
rm sum.bin.3.fss
check "verify a damaged set" 1 "Segment file \"$work/sum.bin.2.fss\" is damaged: its SHA-256 checksum does not match \"$work/sum.bin.sha256sums\"
Segment file \"$work/sum.bin.3.fss\" is missing.
2 of 3 segment files are missing, unreadable or damaged." "" -- "$cli" verify sum.bin.fsm
tail -c +2049 sum.orig >sum.bin.3.fss
check "damaged join"         1 "" "Segment file \"$work/sum.bin.2.fss\" is damaged: its SHA-256 checksum does not match \"$work/sum.bin.sha256sums\"" \
                                                             -- "$cli" join sum.bin.fsm
expect "no output after a damaged join" test ! -e sum.bin
check "join --no-verify"     0 "Complete!" ""                -- "$cli" join --no-verify sum.bin.fsm
expect "joined as the segments are" test "$(cmp -l sum.bin sum.orig | wc -l)" = 1
rm sum.bin
printf 'garbage\n' >sum.bin.sha256sums
check "garbled list"         1 "" "Cannot read checksum list \"$work/sum.bin.sha256sums\": line 1 is not \"<64 hexadecimal digits>  <file name>\"" \
                                                             -- "$cli" join sum.bin.fsm
check "verify, garbled list" 1 "" "Cannot read checksum list \"$work/sum.bin.sha256sums\": line 1 is not \"<64 hexadecimal digits>  <file name>\"" \
                                                             -- "$cli" verify sum.bin.fsm
cp sum.orig sum.bin
check "--no-checksums"       0 "Done!!" ""                   -- "$cli" split --no-checksums --size-kb 1 sum.bin
expect "the stale list is gone" test ! -e sum.bin.sha256sums
check "verify without a list" 1 "" "Cannot verify the set of \"$work/sum.bin.fsm\": it has no checksum list \"$work/sum.bin.sha256sums\"" \
                                                             -- "$cli" verify sum.bin.fsm
check "verify a missing main file" 1 "" "Cannot open file \"$work/none.fsm\". No such file or directory." \
                                                             -- "$cli" verify none.fsm

# --- progress on a terminal ------------------------------------------------------
if command -v script >/dev/null; then
  head -c 4096 /dev/urandom >tty.bin
  script -qec "'$cli' split --size-kb 1 tty.bin" /dev/null >tty.out 2>&1
  expect "progress bar on a terminal" grep -q '100%' tty.out
  script -qec "'$cli' verify tty.bin.fsm" /dev/null >tty.out 2>&1
  expect "verify's progress bar on a terminal" grep -q '100%' tty.out
fi

echo "$passes passed, $failures failed"
((failures == 0))

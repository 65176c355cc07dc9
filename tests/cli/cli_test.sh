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

# --- progress on a terminal ------------------------------------------------------
# Under a pseudo-terminal the bar shows the share of bytes with the rate and the
# time left, is redrawn at most ten times a second, and is cleared before "Done!!".
head -c $((8 * 1024 * 1024)) /dev/zero >tty.bin
for command in "split --size-kb 1 tty.bin" "join tty.bin.fsm"; do
  started=$(date +%s%N)
  script -qec "'$cli' $command" /dev/null >tty.out 2>&1
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  # The bars as drawn: each begins with a carriage return and "[".
  mapfile -t percents < <(tr '\r' '\n' <tty.out | grep -oE '^\[[# ]{30}\] +[0-9]+%' | grep -oE '[0-9]+%$' | tr -d '%')
  expect "$command: bars drawn" test "${#percents[@]}" -ge 1
  expect "$command: at most ten a second (${#percents[@]} in $elapsed_ms ms)" \
    test "${#percents[@]}" -le $((elapsed_ms / 100 + 2))
  if ((${#percents[@]} > 1)); then  # the rate needs some time gone by
    expect "$command: rate and time left" grep -qE '[0-9.]+ (B|KiB|MiB|GiB)/s  [0-9]+:[0-9]{2} left' tty.out
  fi
  ordered=1
  for ((i = 1; i < ${#percents[@]}; i++)); do
    ((percents[i] >= percents[i - 1])) || ordered=0
  done
  expect "$command: the share only grows" test "$ordered" -eq 1
  # A share by segments would reach 100 after 100 of the 8192 segments.
  expect "$command: the first bar shows the share of bytes" test "${percents[0]}" -lt 50
  expect "$command: cleared, then the message" \
    grep -qE $'\r +\r(Done!!|Complete!)\r?$' <(tr -d '\n' <tty.out)
done
rm -f tty.bin*

# --- SIGINT and SIGTERM ------------------------------------------------------------
# The signal comes while the operation runs: the process is stopped once it catches
# the signals, then signalled and let go on, so the signal always lands mid-way.
nothing_matches() {  # nothing_matches GLOB...: no file in the work folder matches any
  local glob
  for glob in "$@"; do
    ! compgen -G "$glob" >/dev/null || return 1
  done
}
catches() {  # catches PID: the program (not the shell before its exec) catches SIGINT and SIGTERM
  local key value name="" mask=""
  while read -r key value; do
    [ "$key" = Name: ] && name=$value
    [ "$key" = SigCgt: ] && mask=$value
  done <"/proc/$1/status" 2>/dev/null
  [ "$name" = dezevira-cli ] && [ -n "$mask" ] && (((16#$mask & 0x4002) == 0x4002))
}
interrupt() {  # interrupt SIGNAL COMMAND...: runs COMMAND, signals it mid-way; sets $code, $err (one line)
  local signal=$1
  shift
  # A background job of a script starts with SIGINT ignored, which the program
  # keeps (as it should); env gives it the default back. The exec makes $! the
  # program itself rather than a shell that would run this script's EXIT trap.
  (
    trap - EXIT
    exec env --default-signal=INT,TERM "$@" >/dev/null 2>"$work/.stderr"
  ) &
  local pid=$!
  local tries=0
  until catches "$pid" || ((++tries > 5000)); do :; done
  kill -STOP "$pid"
  kill "-$signal" "$pid"
  kill -CONT "$pid"
  wait "$pid" && code=0 || code=$?
  local lines=()
  mapfile -t lines <"$work/.stderr"
  err="${lines[*]}"
  ((${#lines[@]} == 1)) || err="${#lines[@]} lines: $err"
}
head -c $((20 * 1024 * 1024)) /dev/urandom >sig.orig
for signal in INT TERM; do
  status=130
  [ "$signal" = TERM ] && status=143
  cp sig.orig sig.bin
  interrupt "$signal" "$cli" split --size-kb 1 sig.bin
  expect "split SIG$signal: exit $status (got $code)" test "$code" -eq "$status"
  expect "split SIG$signal: one line" test "$err" = "Split of \"$work/sig.bin\" interrupted: the segments it wrote are removed."
  expect "split SIG$signal: no segments, no main file" nothing_matches 'sig.bin.*'
done
"$cli" split --size-kb 1 sig.bin >/dev/null  # 20480 segments: the join takes a while
for signal in INT TERM; do
  status=130
  [ "$signal" = TERM ] && status=143
  for earlier in none kept; do
    if [ "$earlier" = none ]; then rm -f sig.bin; else printf 'earlier' >sig.bin; fi
    interrupt "$signal" "$cli" join sig.bin.fsm
    expect "join SIG$signal ($earlier): exit $status (got $code)" test "$code" -eq "$status"
    expect "join SIG$signal ($earlier): one line" test "$err" = "Join of \"$work/sig.bin.fsm\" interrupted: nothing was written."
    if [ "$earlier" = none ]; then
      expect "join SIG$signal: no output" test ! -e sig.bin
    else
      expect "join SIG$signal: the earlier file as it was" test "$(cat sig.bin)" = earlier
    fi
    expect "join SIG$signal ($earlier): no temporary" nothing_matches '*dezevira*' '.*dezevira*'
  done
done
rm -f sig.bin sig.bin.*
rm -f sig.orig

echo "$passes passed, $failures failed"
((failures == 0))

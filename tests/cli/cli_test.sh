#!/usr/bin/env bash
# Drives the built dezevira-cli like a user's script does and checks exit codes,
# stdout and stderr. Usage: cli_test.sh PATH/TO/dezevira-cli
set -uo pipefail
# check, match and expect; they count passes and failures.
source "$(dirname "$0")/../script_checks.sh"

cli=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1

# The window's texts, as errors print them. The file as the operation named it and
# the system's reason follow in parentheses.
cant_read="dezevira-cli: Can't read file specified.  Try again."
cant_recreate="dezevira-cli:  Can't recreate file.  Please try again."
corrupted="dezevira-cli: File is corrupted."

# --- usage -------------------------------------------------------------------
check "help"                 0 "~^Usage:" ""                 -- "$cli" --help
check "version"              0 "~^dezevira-cli [0-9]+\.[0-9]+" "" -- "$cli" --version
check "help after a command" 0 "~^Usage:" ""                 -- "$cli" split --help
for args in --help "brand --help"; do
  # shellcheck disable=SC2086 # the words of the case
  expect "$args: lines within 80 columns" test -z "$("$cli" $args | awk 'length > 80')"
done
# A usage error is one line naming the problem and one pointing to the help, on
# stderr, with status 2. It stops the whole call before any PATH is touched. An
# unknown word that begins with "-" is refused rather than taken for a file, so a
# mistyped option among several PATHs cannot split a file named like its value.
try_help="Try 'dezevira-cli --help' for more information."
try_brand_help="Try 'dezevira-cli brand --help' for more information."
usage_error() {  # usage_error MESSAGE HELP_LINE -- COMMAND...
  local message=$1 help_line=$2
  shift 2
  check "usage error: ${*:3}" 2 "" "$message"$'\n'"$help_line" "$@"
}
printf 'untouched' >u.bin
# Each case: the words after the program's name, then the whole first line.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # the words of the case
  usage_error "$message" "$try_help" -- "$cli" $args
done <<'CASES'
|dezevira-cli: a command is needed
frobnicate|dezevira-cli: unknown command "frobnicate"
split|dezevira-cli: split needs a PATH
join --quiet|dezevira-cli: join needs a PATH
verify|dezevira-cli: verify needs a PATH
split --parts 2 --size-kb 1 u.bin|dezevira-cli: --size-kb and --parts cannot be used together
split --size-kb=1 u.bin --parts=2|dezevira-cli: --size-kb and --parts cannot be used together
split u.bin --part 2|dezevira-cli: unknown option "--part" (put -- before a PATH that begins with -)
split u.bin --quiet=yes|dezevira-cli: --quiet takes no value
split u.bin -q|dezevira-cli: unknown option "-q" (put -- before a PATH that begins with -)
split u.bin --size-kb|dezevira-cli: --size-kb needs a value
split u.bin --parts|dezevira-cli: --parts needs a value
join --size-kb 1 u.bin.fsm|dezevira-cli: unknown option "--size-kb" (put -- before a PATH that begins with -)
verify --no-verify u.bin.fsm|dezevira-cli: unknown option "--no-verify" (put -- before a PATH that begins with -)
CASES
# brand has its own help, and its errors point to it.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # the words of the case
  usage_error "$message" "$try_brand_help" -- "$cli" $args
done <<'CASES'
brand|dezevira-cli brand: brand takes exactly one PROGRAM
brand u.bin u.bin|dezevira-cli brand: brand takes exactly one PROGRAM
brand u.bin --colour red|dezevira-cli brand: unknown option "--colour" (put -- before a PATH that begins with -)
brand u.bin --title a --title b|dezevira-cli brand: --title is given twice
brand u.bin -o x --output y|dezevira-cli brand: --output is given twice
brand --show u.bin --title x|dezevira-cli brand: --show takes no other option
brand u.bin --title|dezevira-cli brand: --title needs a value
CASES
for bad in 0 -5 abc 1.5 1000000001 ""; do
  usage_error "dezevira-cli: --size-kb takes a whole number from 1 to 1000000000" "$try_help" \
    -- "$cli" split --size-kb "$bad" u.bin
done
for bad in 0 -1 abc 2.5 2147483648 99999999999 ""; do
  usage_error "dezevira-cli: --parts takes a whole number from 1 to 2147483647" "$try_help" \
    -- "$cli" split --parts "$bad" u.bin
  usage_error "dezevira-cli: --parts takes a whole number from 1 to 2147483647" "$try_help" \
    -- "$cli" split "--parts=$bad" u.bin
done
# The user's words are quoted with their control bytes as escapes.
usage_error 'dezevira-cli: unknown command "a\x1b[2Jb"' "$try_help" -- "$cli" $'a\e[2Jb'
expect "nothing split after a usage error" test ! -e u.bin.fsm -a ! -e u.bin.1.fss -a ! -e 2.fsm
expect "nothing branded after a usage error" test "$(cat u.bin)" = untouched
rm u.bin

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

# A split replaces an earlier set of the name whole, without asking: a larger size
# leaves none of the earlier, higher segments behind.
cp data.orig again.bin
"$cli" split --size-kb 1 again.bin >/dev/null
check "split again, larger"  0 "Done!!" ""                   -- "$cli" split --size-kb 2 again.bin
expect "no earlier segment left" test -f again.bin.2.fss -a ! -e again.bin.3.fss
# A hard link of the source at the main file's name is the source, not a file in use.
ln again.bin linked.bin.fsm 2>/dev/null && ln again.bin linked.bin
check "source linked at the main file's name" 1 "" "dezevira-cli: Cannot create file \"$work/linked.bin.fsm\". It is the source itself under another name (a hard link to it)" \
                                                             -- "$cli" split linked.bin
rm -f again.bin* linked.bin*

# The path is used exactly as given, blanks included: "b " is split as "b " (and
# refused, since its set could never be joined), and a main file "set.fsm " is read.
printf 'blank' >"b "
check "untrimmed split path" 1 "" "dezevira-cli: Cannot create file \"$work/b .fsm\". A main file cannot record a name that begins or ends with a blank or a control character" \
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

# --- split --parts N ----------------------------------------------------------
# The segments are of the smallest whole number of KB that needs no more than N:
# ceil(size / (1024 * N)) KB, at least 1.
sizes_of() {  # the sizes of PATH's segments, in order, blank-separated
  local n=1 sizes=()
  while [ -e "$1.$n.fss" ]; do
    sizes+=("$(stat -c %s "$1.$n.fss")")
    n=$((n + 1))
  done
  echo "${sizes[*]}"
}
while IFS='|' read -r name bytes parts want_sizes; do
  file="parts-$bytes-$parts"
  head -c "$bytes" /dev/urandom >"$file"
  check "parts: $name"       0 "Done!!" ""                   -- "$cli" split --parts "$parts" "$file"
  expect "parts: $name: segment sizes" test "$(sizes_of "$file")" = "$want_sizes"
  expect "parts: $name: count in the main file" \
    test "$(sed -n 5p "$file.fsm" | tr -d '\r')" = "$(wc -w <<<"$want_sizes" | tr -d ' ')"
  mv "$file" "$file.orig"
  "$cli" join --quiet "$file.fsm"
  expect "parts: $name: joins back" cmp -s "$file" "$file.orig"
done <<'EOF_PARTS'
one part|3000|1|3000
more parts than KB|3000|10|1024 1024 952
one byte, many parts|1|2147483647|1
exact divisor|6144|3|2048 2048 2048
one byte over a divisor|6145|3|3072 3072 1
one byte under a divisor|6143|3|2048 2048 2047
empty file|0|4|
the documented example|10000000|3|3334144 3334144 3331712
EOF_PARTS
# A file too large for N segments of the largest size is refused before anything
# is written. The file is sparse; ulimit keeps a wrong split from filling the disk.
# Each case: the file's size, N, and the parts as the message names them.
while IFS='|' read -r size parts named; do
  if truncate -s "$size" huge 2>/dev/null; then
    check "parts: too large for $named" 1 "" \
      "dezevira-cli: Cannot split file \"$work/huge\". Cutting it into at most $named would take segments larger than 1000000000 KB" \
      -- bash -c 'ulimit -f 1024; exec "$@"' - "$cli" split --parts "$parts" huge
    expect "parts: nothing written for $named" test ! -e huge.1.fss -a ! -e huge.fsm
  fi
  rm -f huge huge.1.fss
done <<'EOF_HUGE'
1024000000001|1|1 part
3072000000001|3|3 parts
EOF_HUGE

# --- several PATHs -----------------------------------------------------------------
# Each PATH in turn; a failure is named and the rest still run; exit 1 if any failed.
for f in m1 m2 m3; do head -c 2500 /dev/urandom >$f; done
check "split several"        0 "$(printf 'Done!!\nDone!!')" "" -- "$cli" split --size-kb 1 m1 m2
check "split with a failure" 1 "$(printf 'Done!!\nDone!!')" "$cant_read (gone: No such file or directory)" \
                                                             -- "$cli" split gone m3 --size-kb=2 m3
expect "the rest still split" test "$(sizes_of m3)" = "2048 452"
for f in m1 m2 m3; do mv $f $f.orig; done
check "join several"         0 "$(printf 'Complete!\nComplete!')" "" -- "$cli" join m1.fsm m2.fsm
expect "m1 joined"            cmp -s m1 m1.orig
expect "m2 joined"            cmp -s m2 m2.orig
check "join with failures"   1 "Complete!" "$(printf '%s\n%s' "$corrupted (m1.orig: its first line is not \"Dado Dezevira\")" \
                                 "dezevira-cli: Cannot open file \"$work/none.fsm\". No such file or directory")" \
                                                             -- "$cli" join m1.orig none.fsm m3.fsm
expect "m3 joined among failures" cmp -s m3 m3.orig
check "quiet failures only"  1 "" "$cant_read (gone: No such file or directory)" \
                                                             -- "$cli" split --quiet m1 gone m2

# --- --quiet -------------------------------------------------------------------------
check "quiet split"          0 "" ""                         -- "$cli" split --quiet --size-kb 1 m1
check "quiet join"           0 "" ""                         -- "$cli" join m1.fsm --quiet
check "quiet after --"       1 "Done!!" "$cant_read (--quiet: No such file or directory)" \
                                                             -- "$cli" split m2 -- --quiet

# --- errors --------------------------------------------------------------------
mkdir folder folder/out sub
printf 'held' >held
printf 'x' >out && "$cli" split out >/dev/null && mv out.fsm out.1.fss folder/ && rm out
printf 'x' >ro && "$cli" split ro >/dev/null && chmod 0444 ro
printf 'x' >busy && "$cli" split busy >/dev/null
printf 'not a main file\r\n' >bad.fsm
printf 'Dado Dezevira\r\nVersion 1.00\r\n*\r\n../up\r\n1\r\n' >sub/climbs.fsm
printf 'Dado Dezevira\r\nVersion 1.00\r\n*\r\n \r\n1\r\n' >blank.fsm
cp blank.fsm sub/blank.fsm
# LOCK names a file that another program holds locked meanwhile, "-" none.
while IFS='|' read -r name lock want_err args; do
  held=()
  [ "$lock" = - ] || held=(flock -x "$lock")
  # shellcheck disable=SC2086 # the words of the case
  check "$name" 1 "" "$want_err" -- "${held[@]}" "$cli" $args
done <<EOF_CASES
missing source|-|$cant_read (nothing-here: No such file or directory)|split nothing-here
absolute missing source|-|$cant_read (/no/such/file: No such file or directory)|split /no/such/file
directory as source|-|$cant_read (sub: Is a directory)|split sub
source in use|held|$cant_read (held: The file is in use by another program)|split held
output is a directory|-|$cant_recreate (folder/out: Is a directory)|join folder/out.fsm
output is read-only|-|$cant_recreate (ro: Access denied)|join ro.fsm
output in use|busy|$cant_recreate (busy: The file is in use by another program)|join busy.fsm
blank name beside a folder|-|$cant_recreate (sub/: Is a directory)|join sub/blank.fsm
corrupted main file|-|$corrupted (bad.fsm: its first line is not "Dado Dezevira")|join bad.fsm
blank name|-|$corrupted (blank.fsm: line 4 names no file in the main file's directory)|join blank.fsm
name climbing out|-|$corrupted (sub/climbs.fsm: line 4 names no file in the main file's directory)|join sub/climbs.fsm
missing main file|-|dezevira-cli: Cannot open file "$work/absent.fsm". No such file or directory|join absent.fsm
EOF_CASES
expect "read-only output kept" test "$(cat ro)" = x
chmod u+w ro
head -c 5000 /dev/urandom >gap.bin
"$cli" split --size-kb 1 gap.bin >/dev/null
mv gap.bin gap.keep
rm gap.bin.2.fss
check "missing segment"      1 "" "dezevira-cli: Cannot open file \"$work/gap.bin.2.fss\". No such file or directory" \
                                                             -- "$cli" join gap.bin.fsm
expect "no output after a failed join" test ! -e gap.bin
expect "no temporary left behind" test -z "$(find . -maxdepth 1 -name '*dezevira*')"

# --- other folders: split -C, join -o and -C -------------------------------------
mkdir -p place/src place/stick place/home place/ref
head -c 5000 /dev/urandom >place/src/movie.avi
cp place/src/movie.avi place/ref/movie.avi
"$cli" split --size-kb 2 place/ref/movie.avi >/dev/null
rm place/ref/movie.avi
# An earlier set of the name in the folder is replaced whole.
"$cli" split --size-kb 1 -C place/stick place/src/movie.avi >/dev/null
check "split -C"             0 "Done!!" ""                   -- "$cli" split --size-kb 2 -C place/stick place/src/movie.avi
expect "nothing beside the source" test "$(ls place/src)" = movie.avi
expect "the set in place/stick is the set made in place" diff -r place/ref place/stick
rm -r place/stick/*
check "split --directory="   0 "Done!!" ""                   -- "$cli" split --size-kb 2 --directory=place/stick/ place/src/movie.avi
expect "the same set again" diff -r place/ref place/stick
check "split --parts -C"      0 "Done!!" ""                   -- "$cli" split --parts 3 -C place/home place/src/movie.avi
expect "three parts in place/home" test "$(ls place/home | tr '\n' ' ')" = "movie.avi.1.fss movie.avi.2.fss movie.avi.3.fss movie.avi.fsm movie.avi.sha256sums "
rm place/home/*
check "join -C"              0 "Complete!" ""                -- "$cli" join -C place/home place/stick/movie.avi.fsm
expect "joined into place/home" cmp -s place/home/movie.avi place/src/movie.avi
check "join -o"              0 "Complete!" ""                -- "$cli" join -o place/home/film place/stick/movie.avi.fsm
expect "joined as place/home/film" cmp -s place/home/film place/src/movie.avi
check "join --output= over a file" 0 "Complete!" ""          -- "$cli" join --output=place/home/movie.avi place/stick/movie.avi.fsm
expect "nothing written beside the set" test "$(ls place/stick | tr '\n' ' ')" = "movie.avi.1.fss movie.avi.2.fss movie.avi.3.fss movie.avi.fsm movie.avi.sha256sums "
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086 # the words of the case
  usage_error "$message" "$try_help" -- "$cli" $args
done <<'CASES'
join -o x -C place place/stick/movie.avi.fsm|dezevira-cli: -o (--output) and -C (--directory) cannot be used together
join --output=x --directory=place place/stick/movie.avi.fsm|dezevira-cli: -o (--output) and -C (--directory) cannot be used together
join -o x a.fsm b.fsm|dezevira-cli: -o (--output) names one file: give one PATH with it
join -o= a.fsm|dezevira-cli: -o and --output need a file
split --directory= u.bin|dezevira-cli: -C and --directory need a folder
split -C|dezevira-cli: -C needs a value
verify -C place a.fsm|dezevira-cli: unknown option "-C" (put -- before a PATH that begins with -)
CASES
check "split -C a missing folder" 1 "" "dezevira-cli: Cannot put a set into folder \"$work/place/none\". There is no such folder" \
                                                             -- "$cli" split -C place/none place/src/movie.avi
check "join -C a file"       1 "" "dezevira-cli: Cannot put the joined file into folder \"$work/place/src/movie.avi\". It is not a folder" \
                                                             -- "$cli" join -C place/src/movie.avi place/stick/movie.avi.fsm
check "join -o a segment of the set" 1 "" "$cant_recreate (place/stick/movie.avi.2.fss: It is segment file 2 of the set being joined)" \
                                                             -- "$cli" join -o place/stick/movie.avi.2.fss place/stick/movie.avi.fsm
check "join -o the main file" 1 "" "$cant_recreate (place/stick/movie.avi.fsm: It is the main file of the set being joined)" \
                                                             -- "$cli" join -o place/stick/movie.avi.fsm place/stick/movie.avi.fsm
expect "the set as it was" diff -r place/ref place/stick
# Free space: a tmpfs of 1 MiB takes a set of 300 KB, not one of 2 MB. Mounting needs root.
mkdir place/tiny
if mount -t tmpfs -o size=1m tmpfs place/tiny 2>/dev/null; then
  head -c 2097152 /dev/urandom >place/src/big
  head -c 307200 /dev/urandom >place/src/small
  check "split -C a folder without room" 1 "" "~^dezevira-cli: Not enough free space in $work/place/tiny: it needs 2\.0 MB, (0|1)\.[0-9] MB are free \(2097152 bytes needed, [0-9]+ free\)\$" \
                                                             -- "$cli" split -C place/tiny place/src/big
  expect "nothing written in the folder without room" test -z "$(ls -A place/tiny)"
  "$cli" split --size-kb 1024 place/src/big >/dev/null
  check "join -C a folder without room" 1 "" "~^dezevira-cli: Not enough free space in $work/place/tiny: it needs 2\.0 MB" \
                                                             -- "$cli" join -C place/tiny place/src/big.fsm
  expect "nothing joined in the folder without room" test -z "$(ls -A place/tiny)"
  check "split -C a folder with room" 0 "Done!!" ""          -- "$cli" split --size-kb 100 -C place/tiny place/src/small
  check "join -o in a folder with room" 0 "Complete!" ""     -- "$cli" join -o place/tiny/joined place/tiny/small.fsm
  expect "joined in the small folder" cmp -s place/tiny/joined place/src/small
  umount place/tiny
else
  echo "skipped: the free-space cases need a tmpfs mount (root)"
fi
rm -rf place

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
check "verify --quiet lists the bad segments only" 1 "Segment file \"$work/sum.bin.2.fss\" is damaged: its SHA-256 checksum does not match \"$work/sum.bin.sha256sums\"
Segment file \"$work/sum.bin.3.fss\" is missing." "" -- "$cli" verify --quiet sum.bin.fsm
tail -c +2049 sum.orig >sum.bin.3.fss
check "damaged join"         1 "" "dezevira-cli: Segment file \"$work/sum.bin.2.fss\" is damaged: its SHA-256 checksum does not match \"$work/sum.bin.sha256sums\"" \
                                                             -- "$cli" join sum.bin.fsm
expect "no output after a damaged join" test ! -e sum.bin
check "join --no-verify"     0 "Complete!" ""                -- "$cli" join --no-verify sum.bin.fsm
expect "joined as the segments are" test "$(cmp -l sum.bin sum.orig | wc -l)" = 1
rm sum.bin
printf 'garbage\n' >sum.bin.sha256sums
check "garbled list"         1 "" "dezevira-cli: Cannot read checksum list \"$work/sum.bin.sha256sums\": line 1: the checksum is not 64 hexadecimal digits" \
                                                             -- "$cli" join sum.bin.fsm
check "verify, garbled list" 1 "" "dezevira-cli: Cannot read checksum list \"$work/sum.bin.sha256sums\": line 1: the checksum is not 64 hexadecimal digits" \
                                                             -- "$cli" verify sum.bin.fsm
cp sum.orig sum.bin
check "--no-checksums"       0 "Done!!" ""                   -- "$cli" split --no-checksums --size-kb 1 sum.bin
expect "the stale list is gone" test ! -e sum.bin.sha256sums
check "verify without a list" 1 "" "dezevira-cli: Cannot verify the set of \"$work/sum.bin.fsm\": it has no checksum list \"$work/sum.bin.sha256sums\"" \
                                                             -- "$cli" verify sum.bin.fsm
# A list that sha256sum wrote in its tag form, with CR LF line ends, checks the set.
sha256sum --tag sum.bin.1.fss sum.bin.2.fss sum.bin.3.fss | sed 's/$/\r/' >sum.bin.sha256sums
check "verify, tag form and CR LF" 0 "All 3 segment files are intact." "" -- "$cli" verify sum.bin.fsm
rm sum.bin.sha256sums
check "verify a missing main file" 1 "" "dezevira-cli: Cannot open file \"$work/none.fsm\". No such file or directory" \
                                                             -- "$cli" verify none.fsm
printf 'Not a main file\r\n' >notmain.fsm
check "verify a file that is no main file" 1 "" \
  "dezevira-cli: Cannot verify the set of \"$work/notmain.fsm\": the main file is corrupted (its first line is not \"Dado Dezevira\")" \
                                                             -- "$cli" verify notmain.fsm
# A segment that is a file of a pseudo file system is refused at once: a process's
# page map says 0 bytes and reads hundreds of gigabytes. (Under ulimit -f, a run that
# read it anyway would stop at 16 MiB instead of filling the disk.)
seq 1 1000 | head -c 2000 >pm.bin
"$cli" split --size-kb 1 pm.bin >/dev/null
rm pm.bin
ln -sf /proc/self/pagemap pm.bin.2.fss
bounded() { bash -c 'ulimit -f 16384; exec "$@"' bounded "$@"; }
pseudo="Cannot open file \"$work/pm.bin.2.fss\". It is on the pseudo file system \"proc\", which holds no segment files"
check "join refuses a segment in /proc" 1 "" "dezevira-cli: $pseudo" -- bounded "$cli" join pm.bin.fsm
check "join --no-verify refuses it too" 1 "" "dezevira-cli: $pseudo" -- bounded "$cli" join --no-verify pm.bin.fsm
expect "no output after the refusal" test ! -e pm.bin
check "verify lists a segment in /proc" 1 "$pseudo.
1 of 2 segment files is missing, unreadable or damaged." "" -- bounded "$cli" verify pm.bin.fsm
# A name from a main file may hold any byte: control bytes reach the terminal as escapes.
printf 'Dado Dezevira\r\nVersion 1.00\r\nx\r\na\033]0;pwned\007b\r\n1\r\n' >esc.fsm
check "control bytes in a name are shown as escapes" 1 "" \
  "dezevira-cli: Cannot open file \"$work/a\\x1b]0;pwned\\x07b.1.fss\". No such file or directory" \
                                                             -- "$cli" join esc.fsm
rm -f esc.fsm

# --- brand and data it does not own -----------------------------------------------
# A program followed by someone else's data (a self-extracting archive's payload)
# is not rebranded over it unless asked; its own trailer is replaced as before.
cp /bin/true prog
head -c 100000 /dev/urandom >payload
cat prog payload >prog.sfx
cp prog.sfx prog.orig
check "brand --show reports other data" 0 "~^100000 bytes of other data after the program$" "" -- \
  "$cli" brand --show prog.sfx
check "brand refuses other data" 1 "" \
  "dezevira-cli brand: $work/prog.sfx: 100000 bytes follow the program and are not a Dezevira trailer; nothing was written (--drop-other-data removes them)" \
  -- "$cli" brand prog.sfx --title Mine
expect "the refused program is as it was" cmp -s prog.sfx prog.orig
check "brand --drop-other-data" 0 "~^Dropped 100000 bytes of other data after the program$" "" -- \
  "$cli" brand prog.sfx --title Mine --drop-other-data -o prog.mine
check "a trailer of ours is replaced" 0 "~^Wrote " "" -- "$cli" brand prog.mine --title Again
check "a program without a trailer" 0 "~^Wrote " "" -- "$cli" brand prog.mine
expect "removing the trailer leaves the program" cmp -s prog.mine prog
rm -f prog prog.* payload

# --- standard output that cannot be written ---------------------------------------
# The work is done all the same and only its report is lost: that is told on stderr
# at the end, and the exit status is 1.
to_stdout() {  # to_stdout TARGET COMMAND...: runs COMMAND with stdout sent to TARGET, closed for "-"
  local target=$1
  shift
  if [ "$target" = - ]; then "$@" >&-; else "$@" >"$target"; fi
}
head -c 3000 /dev/urandom >lost.orig
while IFS='|' read -r target reason; do
  lost="dezevira-cli: standard output: $reason"
  rm -f lost.bin*
  cp lost.orig lost.bin
  check "split, stdout $target" 1 "" "$lost" -- to_stdout "$target" "$cli" split --size-kb 1 lost.bin
  expect "split, stdout $target: the set is made" test -f lost.bin.fsm -a -f lost.bin.3.fss
  expect "split, stdout $target: the set is whole" "$cli" verify --quiet lost.bin.fsm
  rm lost.bin
  check "join, stdout $target" 1 "" "$lost" -- to_stdout "$target" "$cli" join lost.bin.fsm
  expect "join, stdout $target: joined byte for byte" cmp -s lost.bin lost.orig
  while read -r args; do
    # shellcheck disable=SC2086 # the words of the case
    check "$args, stdout $target" 1 "" "$lost" -- to_stdout "$target" "$cli" $args
  done <<EOF_COMMANDS
verify lost.bin.fsm
brand --show $cli
--version
--help
split --help
EOF_COMMANDS
done <<'EOF_TARGETS'
/dev/full|No space left on device
-|Bad file descriptor
EOF_TARGETS
rm -f lost.*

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
# The first bar is drawn at once, so a set of three segments shows whether one is.
head -c 3000 /dev/urandom >few.bin
script -qec "'$cli' split --quiet --size-kb 1 few.bin" /dev/null >tty.out 2>&1
expect "no bar, no message when quiet" test ! -s tty.out
expect "the quiet split made its set" test -f few.bin.3.fss -a -f few.bin.fsm
script -qec "'$cli' verify few.bin.fsm" /dev/null >tty.out 2>&1
expect "verify's progress bar on a terminal" grep -qE '\[[# ]{30}\] +[0-9]+%' tty.out
rm -f few.bin* tty.out

# --- SIGINT, SIGTERM and SIGHUP ----------------------------------------------------
# The signal comes while the operation runs: the process is stopped once it catches
# the signals, then signalled and let go on, so the signal always lands mid-way.
# Each signal with the status it ends the program with.
stop_signals="INT 130
TERM 143
HUP 129"
nothing_matches() {  # nothing_matches GLOB...: no file in the work folder matches any
  local glob
  for glob in "$@"; do
    ! compgen -G "$glob" >/dev/null || return 1
  done
}
# catches PID: the program (not the shell before its exec) catches the signals in
# $caught_mask: SIGHUP, SIGINT and SIGTERM unless told otherwise.
catches() {
  local key value name="" mask="" want=${caught_mask:-0x4003}
  while read -r key value; do
    [ "$key" = Name: ] && name=$value
    [ "$key" = SigCgt: ] && mask=$value
  done <"/proc/$1/status" 2>/dev/null
  [ "$name" = dezevira-cli ] && [ -n "$mask" ] && (((16#$mask & want) == want))
}
interrupt() {  # interrupt SIGNAL COMMAND...: runs COMMAND, signals it mid-way; sets $code, $err (one line)
  local signal=$1
  shift
  # A background job of a script starts with SIGINT ignored, which the program
  # keeps (as it should); env gives it the default back. The exec makes $! the
  # program itself rather than a shell that would run this script's EXIT trap.
  (
    trap - EXIT
    exec env --default-signal=INT,TERM,HUP "$@" >/dev/null 2>"$work/.stderr"
  ) &
  local pid=$!
  # Polled every 10 ms rather than in a busy loop that would take a core from the
  # program it waits for; at most 10 seconds.
  local tries=0
  until catches "$pid" || ((++tries > 1000)); do sleep 0.01; done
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
while read -r signal status; do
  cp sig.orig sig.bin
  interrupt "$signal" "$cli" split --size-kb 1 sig.bin
  expect "split SIG$signal: exit $status (got $code)" test "$code" -eq "$status"
  expect "split SIG$signal: one line" test "$err" = "dezevira-cli: Split of \"$work/sig.bin\" interrupted: the segments it wrote are removed"
  expect "split SIG$signal: no segments, no main file" nothing_matches 'sig.bin.*'
done <<<"$stop_signals"
# A SIGHUP ignored at start (nohup) stays ignored: the split goes on to its end.
# Its 20480 segments make the joins below take a while.
caught_mask=0x4002 interrupt HUP nohup "$cli" split --size-kb 1 sig.bin
expect "split under nohup, SIGHUP: exit 0 (got $code)" test "$code" -eq 0
expect "split under nohup, SIGHUP: nothing on stderr ($err)" test "$err" = "0 lines: "
expect "split under nohup, SIGHUP: the set is whole" "$cli" verify --quiet sig.bin.fsm
while read -r signal status; do
  for earlier in none kept; do
    if [ "$earlier" = none ]; then rm -f sig.bin; else printf 'earlier' >sig.bin; fi
    interrupt "$signal" "$cli" join sig.bin.fsm
    expect "join SIG$signal ($earlier): exit $status (got $code)" test "$code" -eq "$status"
    expect "join SIG$signal ($earlier): one line" test "$err" = "dezevira-cli: Join of \"$work/sig.bin.fsm\" interrupted: nothing was written"
    if [ "$earlier" = none ]; then
      expect "join SIG$signal: no output" test ! -e sig.bin
    else
      expect "join SIG$signal: the earlier file as it was" test "$(cat sig.bin)" = earlier
    fi
    expect "join SIG$signal ($earlier): no temporary" nothing_matches '*dezevira*' '.*dezevira*'
  done
done <<<"$stop_signals"
rm -f sig.bin sig.bin.*
rm -f sig.orig

echo "$passes passed, $failures failed"
((failures == 0))

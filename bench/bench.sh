#!/usr/bin/env bash
# Times dezevira-cli against coreutils on one large file and on a set of many small
# segments, all in the page cache, in one run, and prints the medians, the ratios and
# the peak RSS of each command, and (with the openssl program) how close the verified
# join comes to what its two threads cannot go below on this machine.
# Usage: bench/bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  a Release build holding bin/dezevira-cli (built when missing: build-bench)
#   WORK_DIR   where the test files go (needs about 5 x BENCH_SIZE_MIB free,
#              3 x BENCH_XFS_MIB more for the XFS part, and about 10 KiB and 2 inodes
#              per small segment, each taking a whole block; default: bench-data)
# Environment: BENCH_SIZE_MIB (default 1024; 0 leaves the large file out, and with it
#   the XFS part), BENCH_PIPE_GIB (default 4: the peak RSS of a split of a pipe of
#   that many GiB, written to WORK_DIR, and of the join of its set into a pipe; 0
#   leaves it out), BENCH_RUNS (default 5), BENCH_SMALL_SEGMENTS (default 100000
#   segments of 1 KiB; 0 leaves that part out), BENCH_XFS_MIB (default 2048; 0 leaves
#   the XFS part out; it needs root, mkfs.xfs and a loop device), BENCH_SETTLE_SECONDS
#   (default 1: the pause after the sync before each run), BENCH_SHOW_RUNS=1 (every
#   run's time besides the median).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
work=${2:-bench-data}
size_mib=${BENCH_SIZE_MIB:-1024}
runs=${BENCH_RUNS:-5}
xfs_mib=${BENCH_XFS_MIB:-2048}
small_count=${BENCH_SMALL_SEGMENTS:-100000}

command -v /usr/bin/time >/dev/null || {
  bash scripts/deps.sh
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends time
}
if [ ! -x "$build/bin/dezevira-cli" ]; then
  bash scripts/deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDEZEVIRA_TESTS=OFF -DDEZEVIRA_GUI=OFF >/dev/null
  cmake --build "$build" --target dezevira-cli
fi
cli=$(realpath "$build/bin/dezevira-cli")

mkdir -p "$work"
work=$(realpath "$work")
mnt="$work/xfs-mnt"
cleanup() {
  mountpoint -q "$mnt" 2>/dev/null && umount "$mnt"
  rm -rf "$work/run" "$work/xfs.img" "$mnt"
}
trap cleanup EXIT
fs_type=$(stat -f -c %T "$work")

# Contenders are registered with `contender LABEL SETUP COMMAND` and timed by
# `measure_all` in rounds: each round runs every contender once, in turn, so a slow
# spell of this machine (writeback, a busy host) falls on all of them alike. SETUP
# runs before each run in an empty directory, untimed; the directory is
# $run_dir/run, and what the run before left there is removed first. Then a sync,
# untimed too, so that no run pays for the writeback of the one before. Each label
# gets the median wall time of its runs (seconds) and the largest peak RSS (KiB); with
# $count_space set, also the median of the bytes each run adds to that file system
# (from the function used), in MiB.
declare -A seconds rss added
labels=() setups=() commands=()
run_dir=$work
count_space=""
contender() { labels+=("$1"); setups+=("$2"); commands+=("$3"); }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
measure_all() {
  local -A times space
  local i k label kib before=0 after=0 start end list
  for ((i = 0; i < runs; i++)); do
    for k in "${!labels[@]}"; do
      label=${labels[$k]}
      rm -rf "$run_dir/run"; mkdir -p "$run_dir/run"; cd "$run_dir/run"
      eval "${setups[$k]}"
      # The pause lets the work that a sync starts but does not wait for end first
      # (ext4 mounted with "discard" trims the blocks of removed files after it).
      sync; sleep "${BENCH_SETTLE_SECONDS:-1}"
      [ -n "$count_space" ] && before=$(used)
      start=$(date +%s.%N)
      /usr/bin/time -f %M -o "$work/rss" bash -c "${commands[$k]}" >/dev/null
      end=$(date +%s.%N)
      [ -n "$count_space" ] && after=$(used)
      kib=$(tail -n 1 "$work/rss")
      ((kib > ${rss[$label]:-0})) && rss[$label]=$kib
      times[$label]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }') "
      space[$label]+="$(((after - before) / 1048576)) "
      cd - >/dev/null
    done
  done
  for label in "${labels[@]}"; do
    read -ra list <<<"${times[$label]}"
    seconds[$label]=$(printf '%s\n' "${list[@]}" | median)
    if [ -n "$count_space" ]; then
      read -ra list <<<"${space[$label]}"
      added[$label]=$(printf '%s\n' "${list[@]}" | median)
      printf '  %-44s %8.3f s  %6d MiB added  %8d KiB peak RSS\n' "$label" "${seconds[$label]}" "${added[$label]}" "${rss[$label]}"
    else
      printf '  %-44s %8.3f s  %8d KiB peak RSS\n' "$label" "${seconds[$label]}" "${rss[$label]}"
    fi
    # BENCH_SHOW_RUNS=1: every run's time too, in the order they ran.
    if [ "${BENCH_SHOW_RUNS:-0}" = 1 ]; then printf '      runs: %s\n' "${times[$label]}"; fi
  done
  labels=() setups=() commands=()
}

ratio() { awk -v a="${seconds[$1]}" -v b="${seconds[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
# Prints the largest peak RSS of dezevira-cli among the runs since the last call.
largest_rss() {
  local label max=0
  for label in "${!rss[@]}"; do
    [[ $label == dezevira* ]] && ((rss[$label] > max)) && max=${rss[$label]}
  done
  rss=()
  printf '  largest dezevira-cli peak RSS: %d KiB (goal <= 16384)\n' "$max"
}

# --- One large file ----------------------------------------------------------------
if ((size_mib > 0)); then
  src="$work/source.bin"
  if [ "$(stat -c %s "$src" 2>/dev/null || echo 0)" -ne $((size_mib * 1024 * 1024)) ]; then
    echo "Making a ${size_mib} MiB source file ..."
    head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$src"
  fi

  # The segments every join and verify reads, with their list, made once.
  seg="$work/segments"
  if [ ! -f "$seg/s.sha256sums" ] || [ "$(stat -c %Y "$seg/s.fsm")" -lt "$(stat -c %Y "$src")" ]; then
    rm -rf "$seg"; mkdir -p "$seg"
    (cd "$seg" && ln -s "$src" s && "$cli" split --size-kb 1400 s >/dev/null && rm s)
  fi
  count=$(sed -n 5p "$seg/s.fsm" | tr -d '\r')
  cat "$src" "$seg"/s.* >/dev/null  # every contender starts with its input in the page cache

  echo "Input: $size_mib MiB on $fs_type, in the page cache; median of $runs interleaved runs each"

  joinsetup="cp -s '$seg'/s.* ."
  pieces=$(seq -f 's.%g.fss' 1 "$count" | tr '\n' ' ')
  contender "dezevira-cli split (1400 KB, with list)" "ln -s '$src' s" "'$cli' split s"
  contender "dezevira-cli split --no-checksums" "ln -s '$src' s" "'$cli' split --no-checksums s"
  contender "split -b 1433600" "ln -s '$src' s" "split -b 1433600 s s."
  contender "split -b 1433600 + sha256sum of the pieces" "ln -s '$src' s" \
    "split -b 1433600 s s. && sha256sum s.* >s.sha256sums"
  contender "dezevira-cli join (verified)" "$joinsetup" "'$cli' join s.fsm"
  contender "dezevira-cli join --no-verify" "$joinsetup" "'$cli' join --no-verify s.fsm"
  contender "cp of the whole file" "" "cp '$src' s"
  contender "cat of the segments" "$joinsetup" "cat $pieces >s"
  contender "dezevira-cli verify" "$joinsetup" "'$cli' verify s.fsm"
  contender "sha256sum -c of the same list" "$joinsetup" "sha256sum -c --quiet s.sha256sums"
  measure_all
  # Through pipes: the join into standard output against cat of the same segments,
  # and the split of standard input against split -b reading the same pipe.
  contender "dezevira-cli join -o - | cat >/dev/null" "$joinsetup" "'$cli' join -o - s.fsm 2>/dev/null | cat >/dev/null"
  contender "cat of the segments >/dev/null" "$joinsetup" "cat $pieces >/dev/null"
  contender "cat | dezevira-cli split - --name s" "" "cat '$src' | '$cli' split - --name s"
  contender "cat | split -b 1433600 -" "" "cat '$src' | split -b 1433600 - s."
  measure_all
  # Over an existing file the join flushes the new file before renaming it over the old.
  # Timed on its own: the gigabyte it sends to the disk would slow whatever ran next.
  contender "dezevira-cli join, replacing a file" "$joinsetup; echo old > s" "'$cli' join s.fsm"
  measure_all

  echo
  echo "Ratios of medians (lower is better):"
  printf '  split with list  / split -b:            %s (goal <= 1.3)\n' "$(ratio 'dezevira-cli split (1400 KB, with list)' 'split -b 1433600')"
  printf '  split with list  / split -b + sha256sum: %s (goal <= 0.25)\n' "$(ratio 'dezevira-cli split (1400 KB, with list)' 'split -b 1433600 + sha256sum of the pieces')"
  printf '  verified join    / cp:                  %s (goal <= 2.0)\n' "$(ratio 'dezevira-cli join (verified)' 'cp of the whole file')"
  printf '  verified join    / cat of the segments: %s (goal <= 1.3 where no blocks are shared)\n' "$(ratio 'dezevira-cli join (verified)' 'cat of the segments')"
  printf '  join -o - | cat  / cat >/dev/null:      %s (goal <= 1.3)\n' "$(ratio 'dezevira-cli join -o - | cat >/dev/null' 'cat of the segments >/dev/null')"
  printf '  cat | split -    / cat | split -b -:    %s (goal <= 1.2)\n' "$(ratio 'cat | dezevira-cli split - --name s' 'cat | split -b 1433600 -')"
  printf '  verify           / sha256sum -c:        %s (goal <= 0.2)\n' "$(ratio 'dezevira-cli verify' 'sha256sum -c of the same list')"
  printf '  --no-checksums   / split -b:            %s (goal <= 0.9)\n' "$(ratio 'dezevira-cli split --no-checksums' 'split -b 1433600')"
  printf '  --no-verify join / cp:                  %s (goal <= 1.05)\n' "$(ratio 'dezevira-cli join --no-verify' 'cp of the whole file')"
  printf '  --no-verify join / cat:                 %s\n' "$(ratio 'dezevira-cli join --no-verify' 'cat of the segments')"
  printf '  join replacing   / join to a new name:  %s (the flush)\n' "$(ratio 'dezevira-cli join, replacing a file' 'dezevira-cli join (verified)')"
  # What a verified join cannot go below: its work is the copy (as long as the
  # --no-verify join takes) and the hashing of every byte (as long as libcrypto takes
  # on one core, by openssl speed), shared by its two threads where there are two cores.
  if command -v openssl >/dev/null; then
    rate=$(openssl speed -bytes 1048576 -seconds 2 sha256 2>/dev/null | awk '$1 == "sha256" { sub(/k$/, "", $NF); print $NF * 1000 }')
    cores=$(($(nproc) >= 2 ? 2 : 1))
    seconds[floor]=$(awk -v b=$((size_mib * 1048576)) -v r="$rate" -v c="${seconds['dezevira-cli join --no-verify']}" -v n=$cores \
      'BEGIN { printf "%.3f", (b / r + c) / n }')
    printf '  verified join floor on %d cores:      %s s = (SHA-256 of %d MiB on one core, %s s at %.0f MB/s by openssl speed, + the --no-verify join) / %d\n' \
      "$cores" "${seconds[floor]}" "$size_mib" "$(awk -v b=$((size_mib * 1048576)) -v r="$rate" 'BEGIN { printf "%.3f", b / r }')" \
      "$(awk -v r="$rate" 'BEGIN { print r / 1e6 }')" "$cores"
    printf '  verified join    / that floor:          %s;  floor / cat of the segments: %s\n' \
      "$(ratio 'dezevira-cli join (verified)' floor)" "$(ratio floor 'cat of the segments')"
  else
    printf '  (no floor of the verified join: it needs the openssl program)\n'
  fi
  largest_rss
fi

# --- Memory through a pipe --------------------------------------------------------
# The peak RSS of a split of a large pipe and of the join of its set into a pipe:
# bounded, whatever the size. BENCH_PIPE_GIB (default 4; 0 leaves this out) GiB of
# zeros, written to WORK_DIR and removed again.
pipe_gib=${BENCH_PIPE_GIB:-4}
if ((pipe_gib > 0)); then
  echo
  rm -rf "$work/pipe"; mkdir -p "$work/pipe"
  (
    cd "$work/pipe"
    head -c $((pipe_gib * 1024 * 1024 * 1024)) /dev/zero |
      /usr/bin/time -f %M -o "$work/rss" "$cli" split - --name p >/dev/null
    printf '  dezevira-cli split - of a %d GiB pipe:        %8d KiB peak RSS\n' "$pipe_gib" "$(tail -n 1 "$work/rss")"
    /usr/bin/time -f %M -o "$work/rss" "$cli" join -o - p.fsm 2>/dev/null | cat >/dev/null
    printf '  dezevira-cli join -o - of it into a pipe:     %8d KiB peak RSS\n' "$(tail -n 1 "$work/rss")"
  )
  rm -rf "$work/pipe"
fi

# --- Many small segments -----------------------------------------------------------
if ((small_count > 0)); then
  echo
  small="$work/small.bin"
  if [ "$(stat -c %s "$small" 2>/dev/null || echo 0)" -ne $((small_count * 1024)) ]; then
    echo "Making a $small_count KiB source file for 1 KiB segments ..."
    head -c $((small_count * 1024)) /dev/urandom >"$small"
  fi
  # The set every join and verify reads, with its list, made once. They run in its
  # directory: linking every segment into the run's directory would take longer than
  # the runs. Each join writes s there, removed before each run.
  sset="$work/small-segments"
  if [ ! -f "$sset/s.sha256sums" ] || [ "$(stat -c %Y "$sset/s.fsm")" -lt "$(stat -c %Y "$small")" ]; then
    rm -rf "$sset"; mkdir -p "$sset"
    (cd "$sset" && ln -s "$small" s && "$cli" split --size-kb 1 s >/dev/null && rm s)
  fi
  rm -f "$sset/s"
  # Every contender starts with its input in the page cache; the segments are too many
  # for one command line.
  { cat "$small"; find "$sset" -type f -exec cat {} +; } >/dev/null
  # split -b names its pieces with suffixes of $suffix letters: enough of them.
  suffix=1
  while ((26 ** suffix < small_count)); do suffix=$((suffix + 1)); done

  echo "Input: $small_count segments of 1 KiB on $fs_type, in the page cache; median of $runs interleaved runs each"
  contender "dezevira-cli split (1 KB, with list)" "ln -s '$small' s" "'$cli' split --size-kb 1 s"
  contender "split -b 1024 -a $suffix" "ln -s '$small' s" "split -b 1024 -a $suffix s s."
  contender "dezevira-cli join (verified, 1 KiB)" "rm -f '$sset/s'" "cd '$sset' && '$cli' join s.fsm"
  contender "dezevira-cli join --no-verify (1 KiB)" "rm -f '$sset/s'" \
    "cd '$sset' && '$cli' join --no-verify s.fsm"
  contender "cat of the segments (1 KiB)" "rm -f '$sset/s'" \
    "cd '$sset' && seq -f 's.%g.fss' 1 $small_count | xargs cat >s"
  contender "dezevira-cli verify (1 KiB)" "" "cd '$sset' && '$cli' verify s.fsm"
  contender "sha256sum -c of the same list (1 KiB)" "" "cd '$sset' && sha256sum -c --quiet s.sha256sums"
  measure_all
  rm -f "$sset/s"

  echo
  echo "Ratios of medians, $small_count segments of 1 KiB (lower is better):"
  printf '  split --size-kb 1 / split -b 1024:      %s (goal <= 1.1)\n' "$(ratio 'dezevira-cli split (1 KB, with list)' "split -b 1024 -a $suffix")"
  printf '  verify            / sha256sum -c:       %s (goal <= 1.0)\n' "$(ratio 'dezevira-cli verify (1 KiB)' 'sha256sum -c of the same list (1 KiB)')"
  printf '  verified join     / cat:                %s (goal <= 1.2)\n' "$(ratio 'dezevira-cli join (verified, 1 KiB)' 'cat of the segments (1 KiB)')"
  printf '  --no-verify join  / cat:                %s\n' "$(ratio 'dezevira-cli join --no-verify (1 KiB)' 'cat of the segments (1 KiB)')"
  largest_rss
fi

# --- XFS (reflink): time and added blocks ------------------------------------------
if ((xfs_mib == 0 || size_mib == 0)); then exit 0; fi
if [ "$(id -u)" -ne 0 ] || ! command -v mkfs.xfs >/dev/null; then
  echo; echo "XFS part left out: it needs root and mkfs.xfs (xfsprogs)."; exit 0
fi
truncate -s $((xfs_mib * 3 + 512))M "$work/xfs.img"
mkfs.xfs -q -f "$work/xfs.img"
mkdir -p "$mnt"
if ! mount -o loop "$work/xfs.img" "$mnt" 2>/dev/null; then
  echo; echo "XFS part left out: no loop device could be mounted."; exit 0
fi
head -c $((xfs_mib * 1024 * 1024)) "$src" >"$mnt/s"
while (($(stat -c %s "$mnt/s") < xfs_mib * 1024 * 1024)); do cat "$src" >>"$mnt/s"; done
truncate -s $((xfs_mib * 1024 * 1024)) "$mnt/s"
used() { sync -f "$mnt"; df --output=used -B1 "$mnt" | tail -n 1; }

# From here on each run is made on the XFS image, and the blocks it adds are counted.
run_dir=$mnt
count_space=1

echo
echo "XFS (mkfs.xfs defaults, reflink on), $xfs_mib MiB, median of $runs interleaved runs each:"
cat "$mnt/s" >/dev/null
contender "dezevira-cli split --no-checksums (XFS)" "ln -s ../s s" "'$cli' split --no-checksums s"
contender "split -b 1433600 (XFS)" "ln -s ../s s" "split -b 1433600 s s."
mkdir -p "$mnt/seg" && (cd "$mnt/seg" && ln -s ../s s && "$cli" split --no-checksums s >/dev/null && rm s)
xfs_count=$(sed -n 5p "$mnt/seg/s.fsm" | tr -d '\r')
xfs_pieces=$(seq -f '../seg/s.%g.fss' 1 "$xfs_count" | tr '\n' ' ')
contender "dezevira-cli join (XFS, no list)" "ln ../seg/s.fsm s.fsm && for f in ../seg/s.*.fss; do ln \"\$f\" .; done" "'$cli' join s.fsm"
contender "cat of the segments (XFS)" "" "cat $xfs_pieces >s"
measure_all

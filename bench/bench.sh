#!/usr/bin/env bash
# Times dezevira-cli against coreutils on one 2 GiB file, in one run, and prints the
# ratios. Usage: bench/bench.sh [BUILD_DIR] [WORK_DIR]
#   BUILD_DIR  a Release build holding bin/dezevira-cli (built when missing: build-bench)
#   WORK_DIR   where the test files go (needs about 9 GiB free; default: bench-data)
# Goals: split <= 1.0 x split -b; join <= 1.1 x cp; peak RSS <= 16 MiB at any size.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
work=${2:-bench-data}
size_mib=${BENCH_SIZE_MIB:-2048}
runs=${BENCH_RUNS:-5}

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
trap 'rm -rf "$work"/run' EXIT
src="$work/source.bin"
if [ "$(stat -c %s "$src" 2>/dev/null || echo 0)" -ne $((size_mib * 1024 * 1024)) ]; then
  echo "Making a ${size_mib} MiB source file ..."
  head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$src"
fi
cat "$src" >/dev/null  # every contender starts with the source in the page cache

# measure LABEL SETUP COMMAND: best wall time of $runs runs (seconds) and the peak RSS
# (KiB) of the last; SETUP runs before each run, untimed.
declare -A seconds rss
measure() {
  local label=$1 setup=$2 command=$3 best="" kib
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/run"; mkdir -p "$work/run"; cd "$work/run"
    eval "$setup"
    sync
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/rss" bash -c "$command" >/dev/null
    end=$(date +%s.%N)
    kib=$(tail -n 1 "$work/rss")
    local t
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    cd - >/dev/null
  done
  seconds[$label]=$best
  rss[$label]=$kib
  printf '  %-34s %8.3f s  %8d KiB peak RSS\n' "$label" "$best" "$kib"
}

ratio() { awk -v a="${seconds[$1]}" -v b="${seconds[$2]}" 'BEGIN { printf "%.3f", a / b }'; }

echo "Source: $size_mib MiB, best of $runs runs each"
for kb in 1400 10240; do
  bytes=$((kb * 1024))
  measure "dezevira-cli split --size-kb $kb" "ln -s '$src' s" "'$cli' split --size-kb $kb s"
  measure "split -b $bytes" "ln -s '$src' s" "split -b $bytes s s."
done
measure "dezevira-cli split --size-kb 1000000000" "ln -s '$src' s" "'$cli' split --size-kb 1000000000 s"

# Joining: the same 1400 KB segments for every contender.
seg="$work/segments"
if [ ! -f "$seg/s.fsm" ]; then
  rm -rf "$seg"; mkdir -p "$seg"
  (cd "$seg" && ln -s "$src" s && "$cli" split --size-kb 1400 s >/dev/null && rm s)
fi
count=$(sed -n 5p "$seg/s.fsm" | tr -d '\r')
joinsetup="cp -s '$seg'/s.* ."
measure "dezevira-cli join (1400 KB)" "$joinsetup" "'$cli' join s.fsm"
# Over an existing file the join flushes the new file before renaming it over the old.
measure "dezevira-cli join, replacing a file" "$joinsetup; echo old > s" "'$cli' join s.fsm"
measure "cat segments > file" "$joinsetup" "cat \$(seq -f 's.%g.fss' 1 $count) > s"
measure "cp whole file" "" "cp '$src' s"

echo
echo "Ratios (lower is better):"
printf '  split 1400 KB  vs split -b: %s (goal <= 1.0)\n' "$(ratio 'dezevira-cli split --size-kb 1400' 'split -b 1433600')"
printf '  split 10240 KB vs split -b: %s (goal <= 1.0)\n' "$(ratio 'dezevira-cli split --size-kb 10240' 'split -b 10485760')"
printf '  join vs cat:                %s\n' "$(ratio 'dezevira-cli join (1400 KB)' 'cat segments > file')"
printf '  join vs cp:                 %s (goal <= 1.1)\n' "$(ratio 'dezevira-cli join (1400 KB)' 'cp whole file')"
printf '  join replacing vs new name: %s (the flush)\n' "$(ratio 'dezevira-cli join, replacing a file' 'dezevira-cli join (1400 KB)')"
max=0
for label in "${!rss[@]}"; do
  [[ $label == dezevira* ]] && ((rss[$label] > max)) && max=${rss[$label]}
done
printf '  largest dezevira-cli peak RSS: %d KiB (goal <= 16384)\n' "$max"

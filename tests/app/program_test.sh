#!/usr/bin/env bash
# Runs the built window program where no window can be opened: --help and
# --version answer without a display, and without one the program says so in one
# line and ends with 1 rather than aborting. Usage: program_test.sh PATH/TO/dezevira VERSION
set -uo pipefail
# check, match and expect; they count passes and failures.
source "$(dirname "$0")/../script_checks.sh"

program=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# env -i, keeping only a sanitizer build's settings (its leak suppressions), which
# have nothing to do with displays.
bare() {
  local kept=() name
  for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && kept+=("$name=${!name}")
  done
  env -i "${kept[@]}" "$@"
}

no_display="dezevira: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)"
# Each case: the environment's words for bare, then the program's words.
while IFS='|' read -r environment words; do
  # shellcheck disable=SC2086 # the words of the case
  check "no display: [$environment] [$words]" 1 "" "$no_display" -- bare $environment "$program" $words
done <<'CASES'
|
|x.fsm
|deltemp
DISPLAY=|a.bin
QT_QPA_PLATFORM=xcb|
QT_QPA_PLATFORM=offscreen|-platform xcb
CASES
# A display that is set but does not answer: one line and 1 too, soon, never Qt's abort.
touch "$work/not-a-socket"
unreachable="dezevira: cannot open a window: no display ("
while IFS='|' read -r environment why; do
  # shellcheck disable=SC2086 # the words of the case
  check "unreachable: [$environment]" 1 "" "$unreachable$why)" -- bare $environment timeout 10 "$program"
done <<CASES
DISPLAY=:93|DISPLAY=:93 cannot be reached; WAYLAND_DISPLAY is not set
WAYLAND_DISPLAY=nosuch|DISPLAY is not set; WAYLAND_DISPLAY=nosuch cannot be reached
DISPLAY=:93 WAYLAND_DISPLAY=not-a-socket XDG_RUNTIME_DIR=$work|DISPLAY=:93 cannot be reached; WAYLAND_DISPLAY=not-a-socket cannot be reached
WAYLAND_DISPLAY=$work/not-a-socket|DISPLAY is not set; WAYLAND_DISPLAY=$work/not-a-socket cannot be reached
QT_QPA_PLATFORM=xcb DISPLAY=:93|DISPLAY=:93 cannot be reached
CASES
# On an X server that answers, the window opens there, with the class the desktop
# entry's StartupWMClass names, whatever the program file is called. (A sanitizer
# build's list of the leak suppressions it used is no output of the program's.)
wm_class=$(sed -nE 's/^StartupWMClass=(.*)/\1/p' "$(dirname "$0")/../../assets/dezevira.desktop")
cp "$program" "$work/renamed"
cat >"$work/window_class.sh" <<'SCRIPT'
"$1" & pid=$!
for _ in $(seq 100); do
  xprop -name "Dado Dezevira" WM_CLASS 2>/dev/null && break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
SCRIPT
for copy in "$program" "$work/renamed"; do
  check "window class: $(basename "$copy")" 143 "WM_CLASS(STRING) = \"$(basename "$copy")\", \"$wm_class\"" "" \
    -- env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" \
       LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" \
       xvfb-run --auto-servernum bash "$work/window_class.sh" "$copy"
done

for words in --help "-h" "x.fsm --help"; do
  # shellcheck disable=SC2086 # the words of the case
  check "help: $words" 0 "~^Usage:" "" -- bare "$program" $words
done
help=$(bare "$program" --help)
expect "help lines within 80 columns" test -z "$(awk 'length > 80' <<<"$help")"
check "version"           0 "dezevira $version" "" -- bare "$program" --version
check "version, stdout full" 1 "" "dezevira: standard output: No space left on device" \
  -- bash -c '"$1" --version >/dev/full' - "$program"
# With a platform that needs no display, the words are looked at; these are not usable.
check "unknown option"    2 "" "~^dezevira: unknown option \"--bogus\"" \
  -- bare QT_QPA_PLATFORM=offscreen "$program" --bogus
check "two files"         2 "" "~Try 'dezevira --help' for more information.$" \
  -- bare QT_QPA_PLATFORM=offscreen "$program" a.bin b.bin

echo "dezevira without a window: $passes passed, $failures failed"
((failures == 0))

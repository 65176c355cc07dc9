#!/usr/bin/env bash
# Runs the built window program on a Wayland compositor of its own (weston's
# headless backend, on a socket in a private runtime folder). Started with a file,
# with no DISPLAY and no QT_QPA_PLATFORM, the program chooses Qt's Wayland plugin
# by itself: its window is a toplevel that carries the title "Dado Dezevira" and
# the app id the desktop entry is installed under (the desktop matches the two to
# show the entry's name and icon), the compositor configures it and the program
# draws into it. SIGTERM then closes the window before the program ends with 143.
# What the program says to the compositor is read from libwayland's own trace
# (WAYLAND_DEBUG).
# Usage: wayland_test.sh PATH/TO/dezevira PATH/TO/cmake APP_BUILD_DIR
set -uo pipefail
# check, match and expect; they count passes and failures.
source "$(dirname "$0")/../script_checks.sh"
# wait_until, stop_program, end_group, start_xvfb, start_weston.
source "$(dirname "$0")/processes.sh"

program=$(realpath "$1")
cmake_command=$2
app_build_dir=$3
work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime" "$work/home"
compositor=""
x_server=""
finish() {
  # weston leads a process group of its own, with the helper clients it starts.
  local group
  for group in $x_server $compositor; do
    end_group "$group"
  done
  rm -rf "$work"
}
trap finish EXIT

# The desktop entry as the program is installed: its file name is its id.
"$cmake_command" -DCMAKE_INSTALL_PREFIX="$work/usr" -P "$app_build_dir/cmake_install.cmake" >/dev/null ||
  { echo "FAIL: cannot install the program's files from $app_build_dir"; exit 1; }
entries=("$work"/usr/share/applications/*.desktop)
if [ ${#entries[@]} -ne 1 ] || [ ! -f "${entries[0]}" ]; then
  echo "FAIL: one desktop entry installed expected: ${entries[*]}"
  exit 1
fi
app_id=$(basename "${entries[0]}" .desktop)
expect "the desktop entry is named Dado Dezevira" grep -qx 'Name=Dado Dezevira' "${entries[0]}"

socket=dezevira-test
start_weston "$runtime" "$socket" || { echo "FAIL: no Wayland compositor"; exit 1; }

# An X server as well, as on a desktop that runs X programs through Xwayland: the
# program still takes the compositor.
start_xvfb "$work" || { echo "FAIL: no X server"; exit 1; }

# Runs a command in a bare environment but for a sanitizer build's settings, which
# have nothing to do with displays (and with the list of leak suppressions a
# sanitizer build would print on stderr left out). It takes the shell's place, so
# that a background run's $! is the command's own process.
bare() {
  local kept=() name
  for name in ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && kept+=("$name=${!name}")
  done
  [ -n "${LSAN_OPTIONS:-}" ] && kept+=("LSAN_OPTIONS=$LSAN_OPTIONS:print_suppressions=0")
  exec env -i "${kept[@]}" "$@"
}

# Runs the program with the file and the environment's words; waits until its
# window is on the screen and drawn, sends SIGTERM and waits for the end. Leaves
# the trace in $work/trace and the exit status in $status ("hung" if it did not end).
file=$work/holiday.iso
printf 'data' >"$file"
run_program() {
  # shellcheck disable=SC2086 # the words of the case
  (bare XDG_RUNTIME_DIR="$runtime" HOME="$work/home" WAYLAND_DEBUG=1 $1 "$program" "$file") \
    >"$work/stdout" 2>"$work/trace" &
  local pid=$!
  wait_until 300 drawn_or_ended "$work/trace" "$pid"
  stop_program "$pid"
}

# The id of the first toplevel in a trace, and of the surface it was made from.
toplevel() { sed -nE 's/.* -> xdg_surface@[0-9]+\.get_toplevel\(new id xdg_toplevel@([0-9]+)\)$/\1/p' "$1" | head -1; }
surface() {
  sed -nE 's/.* -> xdg_wm_base@[0-9]+\.get_xdg_surface\(new id xdg_surface@[0-9]+, wl_surface@([0-9]+)\)$/\1/p' "$1" |
    head -1
}
# Whether the compositor has configured the first toplevel and the program has
# drawn into its surface after that.
drawn() {
  local top surf
  top=$(toplevel "$1")
  surf=$(surface "$1")
  [ -n "$top" ] && [ -n "$surf" ] &&
    sed -n "/^\[ *[0-9.]*\] xdg_toplevel@$top\.configure(/,\$p" "$1" | grep -q " -> wl_surface@$surf\.attach(wl_buffer@"
}
drawn_or_ended() { drawn "$1" || ended "$2"; }
# What the program says on stderr besides the trace.
not_trace() { grep -v '^\[ *[0-9.]*\] ' "$1"; }

# Each case: the environment's words besides the runtime folder.
while IFS='|' read -r name environment; do
  environment=${environment//@RUNTIME@/$runtime}
  environment=${environment//@X@/$x_display}
  run_program "$environment"
  trace=$work/trace
  top=$(toplevel "$trace")
  if [ -z "$top" ]; then
    echo "FAIL: $name: no Wayland toplevel; stderr:"
    not_trace "$trace" | head -20
    failures=$((failures + 1))
    continue
  fi
  expect "$name: app id $app_id" grep -qF " -> xdg_toplevel@$top.set_app_id(\"$app_id\")" "$trace"
  expect "$name: title" grep -qF " -> xdg_toplevel@$top.set_title(\"Dado Dezevira\")" "$trace"
  expect "$name: configured and drawn" drawn "$trace"
  expect "$name: SIGTERM closes the window" grep -qF " -> xdg_toplevel@$top.destroy()" "$trace"
  expect "$name: exit status 143 on SIGTERM, not $status" test "$status" = 143
  expect "$name: nothing on stdout" test ! -s "$work/stdout"
  expect "$name: nothing on stderr but the trace: $(not_trace "$trace" | head -5)" test -z "$(not_trace "$trace")"
done <<'CASES'
socket by name|WAYLAND_DISPLAY=dezevira-test
socket by path|WAYLAND_DISPLAY=@RUNTIME@/dezevira-test
an X server too|WAYLAND_DISPLAY=dezevira-test DISPLAY=@X@
CASES

echo "dezevira on Wayland: $passes passed, $failures failed"
((failures == 0))

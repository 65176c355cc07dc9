#!/usr/bin/env bash
# Reads the built window program from outside as a screen reader does: over
# AT-SPI, with an X server (Xvfb), a Wayland compositor (weston), a session bus
# and the accessibility bus (which at-spi2-core's bus launcher starts when first
# asked for) all of the test's own.
# The program, started with a file, shows its window and each control with its
# role and name: the window named by its title, the two modes as radio buttons,
# the file name's edit holding the file, the editable drop-down named by its
# label, "Go !"; the link label is plain text until a branded program gives it an
# address, then a link named by its caption and described by its address. No
# control a user can reach is without a name. And a screen reader's actions reach
# the window: the mode chosen, the custom size ticked and stepped up read back so.
# Usage: accessibility_test.sh PATH/TO/dezevira PATH/TO/dezevira-cli
set -uo pipefail
here=$(dirname "$(realpath "$0")")
python=/usr/bin/python3  # Debian's, which has pyatspi
# wait_until, stop_program, end_group, start_xvfb, start_weston.
source "$here/processes.sh"

# The part that runs on the private session bus (under dbus-run-session): for
# each case of the work folder's list, starts the program with the file and the
# case's environment words (on X unless they say otherwise), does the actions in
# CASE.actions if there are any, reads its tree, then ends it with SIGTERM.
# Leaves CASE.tree, CASE.reader (the reader's errors), CASE.stderr and CASE.status
# in the work folder.
if [ "${1:-}" = --read ]; then
  work=$2
  # A sanitizer build's list of the leak suppressions it used is no output of the program's.
  [ -n "${LSAN_OPTIONS:-}" ] && export LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0"
  while IFS='|' read -r case environment program _; do
    # shellcheck disable=SC2086 # the words of the case
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u AT_SPI_BUS_ADDRESS $environment \
      QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" "$work/holiday.iso" >/dev/null 2>"$work/$case.stderr" &
    pid=$!
    actions=()
    [ -f "$work/$case.actions" ] && mapfile -t actions <"$work/$case.actions"
    timeout 40 "$python" "$here/accessible_tree.py" "$pid" 30 "${actions[@]}" \
      >"$work/$case.tree" 2>"$work/$case.reader"
    stop_program "$pid"
    echo "$status" >"$work/$case.status"
  done <"$work/cases"
  exit 0
fi

# check, match and expect; they count passes and failures.
source "$here/../script_checks.sh"

program=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
# Xvfb, weston, and the session bus with all it starts, each lead a process group
# of their own.
groups=()
finish() {
  local group
  for group in "${groups[@]}"; do
    end_group "$group"
  done
  rm -rf "$work"
}
trap finish EXIT

for tool in dbus-run-session /usr/libexec/at-spi-bus-launcher "$python"; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done
"$python" -c 'import pyatspi' || { echo "FAIL: $python cannot import pyatspi"; exit 1; }

printf 'data' >"$work/holiday.iso"
caption="Visit hilltop.example"
url="https://hilltop.example/files"
"$cli" brand "$program" --title "Hilltop Files" --link-caption "$caption" --url "$url" \
  -o "$work/branded" >/dev/null || { echo "FAIL: cannot brand a copy of the program"; exit 1; }

start_xvfb "$work" || { echo "FAIL: no X server"; exit 1; }
groups+=("$x_server")
# A screen reader reads a program on Wayland the same way.
start_weston "$work/runtime" dezevira-test || { echo "FAIL: no Wayland compositor"; exit 1; }
groups+=("$compositor")

# Each case: its name, the environment's words, the program, its title and the
# link label's line (unless the case's actions change what it checks).
cat >"$work/cases" <<CASES
plain||$program|Dado Dezevira|label "Visit my website"
branded||$work/branded|Hilltop Files|link "$caption" {Press} ($url)
wayland|-u DISPLAY WAYLAND_DISPLAY=dezevira-test|$program|Dado Dezevira|label "Visit my website"
acted||$program|Dado Dezevira|
CASES

# What a screen reader's user does in the last case: choose "Join Files", tick
# "Custom Segment Size" and press the size's up arrow.
cat >"$work/acted.actions" <<'ACTIONS'
radio button|Join Files|Toggle
check box|Custom Segment Size|Toggle
push button|Increase|Press
ACTIONS

DISPLAY=$x_display XDG_RUNTIME_DIR=$work/runtime HOME=$work \
  setsid dbus-run-session -- bash "$0" --read "$work" >"$work/session.log" 2>&1 &
groups+=($!)
wait "${groups[-1]}"

# The lines each tree holds, the window's title put for @TITLE@.
expected_lines() {
  sed "s|@TITLE@|$1|g; s|@FILE@|$work/holiday.iso|g" <<'LINES'
frame "@TITLE@"
frame "@TITLE@" > panel " What do you want to do? " > radio button "Split Files" [checked] {Toggle, SetFocus}
frame "@TITLE@" > panel " What do you want to do? " > radio button "Join Files" {Toggle, SetFocus}
frame "@TITLE@" > text "File Name" [editable] = "@FILE@" {SetFocus}
frame "@TITLE@" > push button "Go !" {Press, SetFocus}
frame "@TITLE@" > push button "Close" {Press, SetFocus}
frame "@TITLE@" > panel "Segment Sizes" > combo box "Predefined" [editable, expandable] {ShowMenu, Press}
frame "@TITLE@" > panel "Segment Sizes" > combo box "Predefined" > text "" [editable] = "1.4 MB - Floppy Disk" {SetFocus}
frame "@TITLE@" > panel "Segment Sizes" > check box "Custom Segment Size" {Toggle, SetFocus}
LINES
}

# The lines that the actions change, as they read after them.
acted_lines() {
  cat <<'LINES'
frame "Dado Dezevira" > panel " What do you want to do? " > radio button "Split Files" {Toggle, SetFocus}
frame "Dado Dezevira" > panel " What do you want to do? " > radio button "Join Files" [checked] {Toggle, SetFocus}
frame "Dado Dezevira" > panel "Segment Sizes" > combo box "Predefined" [editable, expandable, disabled] {ShowMenu, Press}
frame "Dado Dezevira" > panel "Segment Sizes" > check box "Custom Segment Size" [checked] {Toggle, SetFocus}
frame "Dado Dezevira" > panel "Segment Sizes" > text "File segment size in KB" [editable] = "2" {SetFocus}
LINES
}

tree_has() {  # tree_has CASE: the lines on stdin are each a line of CASE's tree
  local case=$1 line
  while IFS= read -r line; do
    expect "$case: $line" grep -qxF -- "$line" "$work/$case.tree"
  done
}

while IFS='|' read -r case _ _ title link; do
  tree=$work/$case.tree
  if [ ! -s "$tree" ]; then
    echo "FAIL: $case: no tree read:"
    cat "$work/$case.reader" "$work/session.log"
    failures=$((failures + 1))
    continue
  fi
  if [ "$case" = acted ]; then
    tree_has "$case" < <(acted_lines)
  else
    tree_has "$case" < <(expected_lines "$title"; echo "frame \"$title\" > $link")
  fi
  # Every button, field, choice and link has a name; the drop-down's own edit is
  # read as the drop-down's value.
  unnamed=$(grep -E '(push button|radio button|check box|combo box|text|link) ""' "$tree" |
    grep -vE '> combo box "[^"]+" > text "" ')
  expect "$case: no control without a name: $unnamed" test -z "$unnamed"
  expect "$case: exit status 143 on SIGTERM, not $(cat "$work/$case.status")" \
    test "$(cat "$work/$case.status")" = 143
  expect "$case: nothing on stderr: $(head -5 "$work/$case.stderr")" test ! -s "$work/$case.stderr"
done <"$work/cases"

echo "dezevira read over AT-SPI: $passes passed, $failures failed"
((failures == 0))

#!/usr/bin/env bash
# Presses Tab, as bash-completion does, after the command lines below in a
# folder of small fixture files, and compares what dezevira-cli's completion
# offers with what it should. Usage: completion_test.sh COMPLETION_FILE
set -uo pipefail

completion=$(realpath "$1")
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "no $framework: install bash-completion"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir folder
touch movie.mkv movie.mkv.1.fss movie.mkv.fsm "two words.fsm" -- -odd.fsm notes.txt \
  banner.jpg photo.jpeg SHOUT.JPG
printf '#!/bin/sh\n' >tool
chmod +x tool
export HOME=$work

# The framework expects an interactive shell's settings.
# shellcheck disable=SC1090
source "$framework"
# shellcheck disable=SC1090
source "$completion"

# Offers LINE: the sorted, comma-separated completions for LINE, where the
# cursor is at the end of LINE.
offers() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  # The words as readline splits them: at blanks, and "=" is a word of its own.
  # A trailing break starts an empty word.
  local split_line=${COMP_LINE//=/ = }
  read -r -a COMP_WORDS <<<"$split_line"
  [[ $split_line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _dezevira_cli dezevira-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd',' -
}

failures=0
cases=(
  # line | expected offers, sorted, comma-separated
  'dezevira-cli |--help,--version,brand,join,split,verify'
  'dezevira-cli s|split'
  'dezevira-cli --v|--version'
  'dezevira-cli split -|--,--directory,--no-checksums,--parts,--quiet,--size-kb,-C'
  'dezevira-cli split -C |folder'
  'dezevira-cli split --directory=|folder'
  'dezevira-cli split --p|--parts'
  'dezevira-cli split --size-kb |'
  'dezevira-cli split --parts=|'
  'dezevira-cli split --quiet mo|movie.mkv,movie.mkv.1.fss,movie.mkv.fsm'
  'dezevira-cli split -- -|-odd.fsm'
  'dezevira-cli join |-odd.fsm,folder,movie.mkv.fsm,two words.fsm'
  'dezevira-cli join -|--,--directory,--no-verify,--output,--quiet,-C,-o'
  'dezevira-cli join -C |folder'
  'dezevira-cli join -o mo|movie.mkv,movie.mkv.1.fss,movie.mkv.fsm'
  'dezevira-cli join -- -|-odd.fsm'
  'dezevira-cli verify m|movie.mkv.fsm'
  'dezevira-cli verify -|--,--quiet'
  'dezevira-cli brand |folder,tool'
  'dezevira-cli brand --show |folder,tool'
  'dezevira-cli brand ~/|~/folder,~/tool'
  'dezevira-cli brand tool --banner |SHOUT.JPG,banner.jpg,folder,photo.jpeg'
  'dezevira-cli brand tool --banner=|SHOUT.JPG,banner.jpg,folder,photo.jpeg'
  'dezevira-cli brand tool --banner=b|banner.jpg'
  'dezevira-cli brand tool --title |'
  'dezevira-cli brand tool -o n|notes.txt'
  'dezevira-cli brand tool --l|--link-caption'
  'dezevira-cli unknown |'
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  want=${entry#*|}
  got=$(offers "$line")
  if [ "$got" != "$want" ]; then
    echo "FAIL: [$line] offers [$got], expected [$want]"
    failures=$((failures + 1))
  fi
done

registered=$(complete -p dezevira-cli 2>&1)
if [ "$registered" != "complete -F _dezevira_cli dezevira-cli" ]; then
  echo "FAIL: the completion is not registered for dezevira-cli: $registered"
  failures=$((failures + 1))
fi

echo "completion: ${#cases[@]} command lines, $failures failed"
((failures == 0))

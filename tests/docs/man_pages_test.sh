#!/usr/bin/env bash
# Checks the built manual pages: groff finds nothing to warn about, and the
# dezevira-cli page and the bash completion know every command and option that
# `dezevira-cli --help` lists, and the page carries the program's version.
# Usage: man_pages_test.sh DEZEVIRA_CLI COMPLETION_FILE PAGE.1...
set -uo pipefail

cli=$1
completion=$2
shift 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in "$@"; do
  [ -s "$page" ] || { fail "$page is missing or empty"; continue; }
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  grep -q '^\.SH NAME' "$page" || fail "$page has no NAME section"
done

cli_page=""
for page in "$@"; do
  [[ $(basename "$page") == dezevira-cli.1 ]] && cli_page=$page
done
[ -n "$cli_page" ] || fail "no dezevira-cli.1 among the pages"

help=$("$cli" --help) || fail "dezevira-cli --help failed"
version=$("$cli" --version) || fail "dezevira-cli --version failed"
if [ -n "$cli_page" ]; then
  # The page shows its text without roff's escapes for "-".
  text=$(sed 's/\\-/-/g; s/\\fB//g; s/\\fR//g; s/\\fI//g' "$cli_page")
  words=$(grep -oE -- '(^|[ [|])--?[a-z][a-z-]*' <<<"$help" | grep -oE -- '--?[a-z][a-z-]*' | sort -u)
  commands=$(grep -oE 'dezevira-cli [a-z]+' <<<"$help" | cut -d' ' -f2 | sort -u)
  [ -n "$words" ] && [ -n "$commands" ] || fail "found no options or commands in --help"
  for word in $words $commands; do
    grep -qF -- "$word" <<<"$text" || fail "the manual page does not mention $word"
    case $word in
      -h) ;; # an alias of --help, left out of the completion
      *) grep -qE -- "(^|[ '|])$word( |'|$)" "$completion" ||
           fail "the completion does not offer $word" ;;
    esac
  done
  th_version=$(grep -m1 '^\.TH' "$cli_page" | grep -oE 'Dezevira [0-9][0-9.]*' | cut -d' ' -f2)
  [ "dezevira-cli $th_version" = "$version" ] ||
    fail "the page is for version \"$th_version\", the program says \"$version\""
fi

echo "manual pages: $# checked, $failures failures"
((failures == 0))

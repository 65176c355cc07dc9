#!/usr/bin/env bash
# Runs the portal dialog test (ui_portal_tests) against the stand-in for the
# portal's file chooser, both on a session bus of their own. The stand-in is up
# before the test starts: Qt's portal theme asks for the portal once, at start.
# Usage: portal_test.sh UI_PORTAL_TESTS (under dbus-run-session)
set -uo pipefail

tests=$1
work=$(mktemp -d)
stand_in=""
finish() {
  if [ -n "$stand_in" ]; then
    kill "$stand_in" 2>/dev/null
    wait "$stand_in" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT

# A file whose name is not UTF-8 (Latin-1 "é"), and its URI.
picked="$work/$(printf 'caf\351 au lait.bin')"
printf 'data' >"$picked"
"$tests" --portal-stand-in "file://$work/caf%E9%20au%20lait.bin" >"$work/portal.log" &
stand_in=$!
for _ in $(seq 200); do
  grep -q '^ready$' "$work/portal.log" && break
  sleep 0.05
done
grep -q '^ready$' "$work/portal.log" || { echo "FAIL: the portal stand-in did not start"; exit 1; }

DEZEVIRA_TEST_PICKED=$picked DEZEVIRA_TEST_PORTAL_LOG=$work/portal.log "$tests"

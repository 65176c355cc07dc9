# What the script tests share. check needs $work, a scratch folder.
# Each check counts in passes or failures and names what failed.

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

# shellcheck shell=bash disable=SC2034 # status, x_server, x_display, compositor: the caller's
# What the tests that run the built program beside servers of their own share.
# Every wait is bounded; whatever is started is ended by its own id.

# wait_until TENTHS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds, at most TENTHS times; fails if it never did.
wait_until() {
  local tries=$1 try
  shift
  for ((try = 0; try < tries; try++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! running "$1"; }

# stop_program PID: SIGTERM, then up to 20 s for the program to end (SIGKILL after
# that). Sets status to its exit status, or to "hung".
stop_program() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null
  if wait_until 200 ended "$pid"; then
    wait "$pid"
    status=$?
  else
    kill -KILL "$pid"
    wait "$pid"
    status=hung
  fi
}

# end_group PID: ends the process group that PID leads (started with setsid), and
# whatever in it outlived its leader.
end_group() {
  kill -TERM -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
  kill -KILL -- "-$1" 2>/dev/null
}

# start_xvfb FOLDER: starts Xvfb on a free display, in a process group of its own,
# and waits until it takes connections. Sets x_server (its id) and x_display;
# fails, saying why, if it does not start (and leaves no server then).
start_xvfb() {
  local folder=$1
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; return 1; }
  setsid Xvfb -displayfd 3 -nolisten tcp 3>"$folder/x-display" >"$folder/xvfb.log" 2>&1 &
  x_server=$!
  if ! wait_until 100 test -s "$folder/x-display"; then
    echo "Xvfb did not start:"
    cat "$folder/xvfb.log"
    end_group "$x_server"
    x_server=""
    return 1
  fi
  x_display=:$(head -1 "$folder/x-display")
}

# start_weston FOLDER SOCKET: starts weston's headless compositor with a socket
# named SOCKET in FOLDER (made the runtime folder, which must be private), in a
# process group of its own with the helper clients it starts, and waits for the
# socket. Sets compositor (its id); fails, saying why, if it does not start (and
# leaves no compositor then).
start_weston() {
  local folder=$1 socket=$2
  command -v weston >/dev/null || { echo "weston is not installed"; return 1; }
  XDG_RUNTIME_DIR=$folder setsid weston --backend=headless-backend.so --socket="$socket" \
    --idle-time=0 --no-config >"$folder/weston.log" 2>&1 &
  compositor=$!
  if ! wait_until 100 test -S "$folder/$socket"; then
    echo "weston did not start:"
    cat "$folder/weston.log"
    end_group "$compositor"
    compositor=""
    return 1
  fi
}

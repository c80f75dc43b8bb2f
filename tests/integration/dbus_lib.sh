# shellcheck shell=bash
# Shared helpers of the D-Bus integration scripts (sourced, not run).
#
# Every daemon a script starts is recorded and ended by its pid when the script exits; the
# scratch folder goes with it.

FAKES="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/fakes"
STARTED_PIDS=()
WORK="$(mktemp -d /tmp/pimsel-dbus-test.XXXXXX)"

cleanup() {
  local pid
  for pid in "${STARTED_PIDS[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${STARTED_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# dbus-daemon as root says it cannot raise its fd limit; that line is noise.
without_fd_limit_noise() {
  grep -v 'Failed to set fd limit' >&2 || true
}

# Re-runs the calling script under a fresh session bus (once). Usage: in_session "$0" "$@"
in_session() {
  if [[ -z "${PIMSEL_IN_SESSION:-}" ]]; then
    rm -rf "$WORK"  # exec skips the exit trap; the run under the session makes its own
    PIMSEL_IN_SESSION=1 exec dbus-run-session -- bash "$@" 2> >(without_fd_limit_noise)
  fi
}

# Waits until FILE has a line matching the extended regex PATTERN; fails after SECONDS (5).
wait_for_line() {
  local file=$1 pattern=$2 seconds=${3:-5}
  local tries=$((seconds * 20))
  while ((tries-- > 0)); do
    grep -Eq -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "--- $file:" >&2
  cat "$file" >&2 || true
  fail "no line matching '$pattern' in $file after ${seconds}s"
}

# Waits until FILE has at least COUNT lines matching PATTERN; fails after 5 seconds.
wait_for_count() {
  local file=$1 pattern=$2 count=$3
  local tries=100
  while ((tries-- > 0)); do
    (($(grep -cE -- "$pattern" "$file" || true) >= count)) && return 0
    sleep 0.05
  done
  echo "--- $file:" >&2
  cat "$file" >&2 || true
  fail "fewer than $count lines matching '$pattern' in $file after 5s"
}

# Starts a throw-away bus with fakebus.conf (extra dbus-daemon arguments may follow) and puts
# its address into the variable named by $1 and its pid into ${1}_PID.
start_bus() {
  local var=$1
  shift
  local addr="$WORK/$var.addr"
  : >"$addr"
  dbus-daemon --config-file="$FAKES/fakebus.conf" --nofork --print-address=3 "$@" \
    3>"$addr" 2> >(without_fd_limit_noise) &
  STARTED_PIDS+=($!)
  printf -v "${var}_PID" '%s' "$!"
  wait_for_line "$addr" . 5
  printf -v "$var" '%s' "$(head -1 "$addr")"
}

# Starts the driver with the given options; its output goes to $WORK/driver.out and .err.
# Returns once it has subscribed.
start_driver() {
  DRIVER_OUT="$WORK/driver.out"
  DRIVER_ERR="$WORK/driver.err"
  # Emptied here, not only by the background job's redirection: that runs later, and the
  # wait below would otherwise read the previous driver's "ready".
  : >"$DRIVER_OUT"
  : >"$DRIVER_ERR"
  "$DRIVER" "$@" >"$DRIVER_OUT" 2>"$DRIVER_ERR" &
  DRIVER_PID=$!
  STARTED_PIDS+=("$DRIVER_PID")
  wait_for_line "$DRIVER_OUT" '^ready$' 10
}

# Ends the driver with SIGTERM and fails unless its loop was still turning.
stop_driver() {
  kill "$DRIVER_PID"
  local status=0
  wait "$DRIVER_PID" || status=$?
  [[ $status -eq 0 ]] || fail "driver exited with $status"
  grep -qx stopped "$DRIVER_OUT" || fail "driver did not stop cleanly"
}

# Compares the lines of ACTUAL_FILE matching PATTERN with the expected lines that follow.
expect_lines() {
  local file=$1 pattern=$2
  shift 2
  local expected actual
  expected="$(printf '%s\n' "$@")"
  actual="$(grep -E -- "$pattern" "$file" || true)"
  if [[ "$actual" != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "unexpected lines in $file (- expected, + actual)"
  fi
}

# Milliseconds since the epoch.
now_ms() {
  date +%s%3N
}

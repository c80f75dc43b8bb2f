#!/bin/bash
# Buses that are missing, hung, or go away and come back: every call returns promptly with
# one line per cause on standard error, the loop keeps turning, and hook signals come back
# once a bus appears.
# Usage: dbus_missing_bus.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
DRIVER=$1

# Nowhere to find a session bus: no address, an empty runtime folder, no display.
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus"

# Runs "$@", fails if it takes MS milliseconds or more, else returns its status.
# Usage: within MS command...
within() {
  local limit=$1
  shift
  local start status=0
  start=$(now_ms)
  "$@" || status=$?
  local took=$(($(now_ms) - start))
  ((took < limit)) || fail "'$*' took ${took} ms"
  return $status
}

# Standard error must have exactly one line per extended regex, matching it, in order.
expect_stderr() {
  local lines=()
  mapfile -t lines <"$DRIVER_ERR"
  ((${#lines[@]} == $#)) || fail "expected $# lines on standard error: $(cat "$DRIVER_ERR")"
  local i=0 pattern
  for pattern in "$@"; do
    [[ ${lines[$i]} =~ ^$pattern$ ]] || fail "standard error line '${lines[$i]}' !~ '$pattern'"
    i=$((i + 1))
  done
}

# --- no session bus, no system bus
start_driver --hooks --lock --wake
wait_for_line "$DRIVER_OUT" '^loop running$'
grep -qx 'hooks subscribed: false' "$DRIVER_OUT" || fail "subscribe should report false"
stop_driver
expect_stderr 'pimsel: hook signals unavailable: no session bus: .+' \
  'pimsel: logind lock and wake events unavailable: cannot connect to the system bus: .+'

status=0
out=$("$DRIVER" --emit "done") || status=$?
[[ $status -eq 1 && $out =~ ^"not sent: no session bus: ".+ ]] || fail "emit: $status '$out'"
[[ $("$DRIVER" --trusted) == "trusted: false" ]] || fail "trusted without a bus"

# --- a system bus without logind: said once, and logind is not asked while it is absent;
# once it appears, our session is found and its lock events arrive
start_bus SYSTEM_BUS
dbus-monitor --address "$SYSTEM_BUS" "type='method_call',destination='org.freedesktop.login1'" \
  >"$WORK/login1-calls" 2>&1 &
STARTED_PIDS+=($!)
DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS start_driver --lock --wake --retry 0.1
sleep 0.5  # several retries, which must stay quiet
if grep -q '^method call.*destination=org.freedesktop.login1' "$WORK/login1-calls"; then
  fail "logind was asked while absent: $(grep '^method call' "$WORK/login1-calls" | head -3)"
fi
DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS /usr/bin/python3 "$FAKES/fake_login1.py" >"$WORK/login1.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_line "$WORK/login1.out" '^fake login1 ready' 10
wait_for_line "$WORK/login1-calls" '^method call.*member=GetSession$' 10
DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS gdbus call --system --dest org.freedesktop.login1 \
  --object-path /org/freedesktop/login1 --method org.pimsel.FakeLogin1.Emit lockrequest >/dev/null
wait_for_line "$DRIVER_OUT" '^locked$' 10
stop_driver
expect_stderr 'pimsel: screen saver lock events unavailable: no session bus: .+' \
  'pimsel: logind lock events unavailable: no logind session: .+'

# --- a hung bus: the daemon accepts the connection but never answers
start_bus HUNG_BUS
kill -STOP "$HUNG_BUS_PID"
DBUS_SESSION_BUS_ADDRESS=$HUNG_BUS within 3000 start_driver --hooks
stop_driver
expect_stderr "pimsel: hook signals unavailable: the session bus at .* did not answer within 1000 ms"
status=0
DBUS_SESSION_BUS_ADDRESS=$HUNG_BUS within 3000 "$DRIVER" --emit "done" >/dev/null || status=$?
[[ $status -eq 1 ]] || fail "emit to a hung bus exited $status"
out=$(DBUS_SESSION_BUS_ADDRESS=$HUNG_BUS within 1500 "$DRIVER" --trusted)
[[ $out == "trusted: false" ]] || fail "trusted on a hung bus: $out"

# --- the session bus appears late at $XDG_RUNTIME_DIR/bus, goes away and comes back
start_driver --hooks --retry 0.1
send_until_seen() {  # NAME: signals sent before the driver reconnects are lost, so repeat
  local tries=100
  until grep -qx "hook com.pimsel.$1" "$DRIVER_OUT"; do
    ((tries-- > 0)) || fail "com.pimsel.$1 never arrived"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus" \
      dbus-send --session --type=signal /com/pimsel "com.pimsel.$1" 2>/dev/null || true
    sleep 0.05
  done
}
start_bus LATE_BUS --address="unix:path=$XDG_RUNTIME_DIR/bus"
send_until_seen working
kill "$LATE_BUS_PID"
wait "$LATE_BUS_PID" || true
rm -f "$XDG_RUNTIME_DIR/bus"
sleep 0.3
start_bus LATE_BUS --address="unix:path=$XDG_RUNTIME_DIR/bus"
send_until_seen "done"
stop_driver
grep -q '^pimsel: hook signals unavailable: no session bus: DBUS_SESSION_BUS_ADDRESS is unset' \
  "$DRIVER_ERR" || fail "first outage not reported: $(cat "$DRIVER_ERR")"
echo "missing buses: ok"

#!/bin/bash
# Hook signals on a session bus: every one of the 13 names reaches the subscriber with its
# full name, whichever tool sent it and on whichever path, with the session and window it
# names; look-alikes do not.
# Usage: dbus_hook_signals.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
in_session "$0" "$@"
DRIVER=$1

start_driver --hooks

names=(working "done" attention question limit type read surf command passed failed agents agentsback)
expected=()
for i in "${!names[@]}"; do
  name=${names[$i]}
  case $((i % 3)) in
    0) dbus-send --session --type=signal /com/pimsel "com.pimsel.$name" ;;
    1) gdbus emit --session --object-path /some/other/path --signal "com.pimsel.$name" >/dev/null ;;
    2) "$DRIVER" --emit "$name" | grep -qx sent || fail "--emit $name did not send" ;;
  esac
  expected+=("hook com.pimsel.$name")
  # Near misses, sent before the last real name so they would show up before it.
  if ((i == 5)); then
    dbus-send --session --type=signal /com/pimsel com.pimsel.bogus       # unknown member
    dbus-send --session --type=signal /com/pimsel com.pimsel.Working     # names are exact
    dbus-send --session --type=signal /com/pimsel com.other.working      # other interface
    dbus-send --session --type=signal /com/pimsel com.pimsel.sub.working # longer interface
    gdbus emit --session --object-path /com/pimsel --signal com.pimselx.done >/dev/null
    "$DRIVER" --emit bogus >/dev/null
  fi
  # The arguments: the window comes last and only when known; the form without it, one with
  # a window of another type and one with None carry no window.
  if ((i == 7)); then
    emit() { gdbus emit --session --object-path /com/pimsel --signal com.pimsel.working "$@" >/dev/null; }
    emit "'s1'" 1.5 "'toolu_1'" "uint64 4194316"
    emit "'s2'" 1.5 "'toolu_1'"
    emit "'s3'" 1.5 "'toolu_1'" "'4194316'"
    emit "'s4'" 1.5 "'toolu_1'" "uint64 0"
    expected+=("hook com.pimsel.working s1 window 4194316" "hook com.pimsel.working s2"
               "hook com.pimsel.working s3" "hook com.pimsel.working s4")
  fi
done
wait_for_line "$DRIVER_OUT" '^hook com\.pimsel\.agentsback$'
stop_driver
expect_lines "$DRIVER_OUT" '^hook ' "${expected[@]}"
grep -qx 'hooks subscribed: true' "$DRIVER_OUT" || fail "subscribe did not report success"
[[ ! -s "$DRIVER_ERR" ]] || fail "unexpected standard error: $(cat "$DRIVER_ERR")"

# The sender refuses what is not a signal name, with a reason, before touching the bus.
status=0
out=$("$DRIVER" --emit agents-back) || status=$?
[[ $status -eq 1 && $out == "not sent: not a valid signal name"* ]] || fail "invalid name: $status $out"
echo "hook signals: ok"

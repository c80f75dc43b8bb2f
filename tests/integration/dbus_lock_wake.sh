#!/bin/bash
# Screen lock and wake: screen savers on the session bus and a fake logind on a stand-in
# system bus. Each source alone changes the lock state, a second source telling of the same
# state is no news, only logind itself may report a wake.
# Usage: dbus_lock_wake.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
in_session "$0" "$@"
DRIVER=$1

start_bus SYSTEM_BUS
export DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS
/usr/bin/python3 "$FAKES/fake_login1.py" >"$WORK/login1.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_line "$WORK/login1.out" '^fake login1 ready' 10

# The hook subscription shares the session connection with the screen savers, so a hook
# signal marks the point up to which session-bus events have been handled.
start_driver --hooks --lock --wake

saver() {  # INTERFACE true|false
  gdbus emit --session --object-path /ScreenSaver --signal "$1.ActiveChanged" "$2" >/dev/null
}
login1() {  # an Emit action of fake_login1.py
  gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method org.pimsel.FakeLogin1.Emit "$1" >/dev/null
}
locked_hint() {
  gdbus call --system --dest org.freedesktop.login1 \
    --object-path /org/freedesktop/login1/session/_31 \
    --method org.freedesktop.login1.Session.SetLockedHint "$1" >/dev/null
}
session_barrier() {
  dbus-send --session --type=signal /com/pimsel "com.pimsel.$1"
  wait_for_line "$DRIVER_OUT" "^hook com\.pimsel\.$1$"
}
changes() { wait_for_count "$DRIVER_OUT" '^(un)?locked$' "$1"; }

saver org.freedesktop.ScreenSaver true
changes 1
login1 lock                          # Lock request and LockedHint: the same lock again
login1 unlock
changes 2
saver org.gnome.ScreenSaver false    # the same unlock again
session_barrier working
locked_hint true                     # LockedHint alone
changes 3
saver com.example.NotAScreenSaver false
gdbus emit --session --object-path /ScreenSaver \
  --signal org.freedesktop.ScreenSaver.ActiveChanged '"no"' >/dev/null  # wrong argument type
session_barrier "done"
login1 unlockrequest                 # the Unlock request alone
changes 4
login1 otherlock                     # someone else's session: not ours to report
login1 unlockrequest                 # shows as an unlock only if the line above was taken
login1 lockrequest                   # the Lock request alone
changes 5
saver org.mate.ScreenSaver false     # any desktop's .ScreenSaver interface
changes 6

# Only the owner of org.freedesktop.login1 may announce a wake.
gdbus emit --system --object-path /org/freedesktop/login1 \
  --signal org.freedesktop.login1.Manager.PrepareForSleep false >/dev/null
login1 sleep
login1 wake
wait_for_line "$DRIVER_OUT" '^woke$'
stop_driver

expect_lines "$DRIVER_OUT" '^(locked|unlocked|woke|hook .*)$' \
  locked unlocked 'hook com.pimsel.working' locked 'hook com.pimsel.done' \
  unlocked locked unlocked woke
[[ ! -s "$DRIVER_ERR" ]] || fail "unexpected standard error: $(cat "$DRIVER_ERR")"
echo "lock and wake: ok"

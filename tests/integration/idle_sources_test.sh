#!/bin/bash
# The user's idle time from the desktop's own monitor, chosen in order: GNOME's idle monitor
# (through its watches), the screen saver's GetSessionIdleTime, the X11 counter, logind's
# IdleHint. Each step takes away the source before it; the driver says once which source it
# uses and then prints the idle seconds as they change.
# Usage: idle_sources_test.sh DRIVER
set -euo pipefail
source "$(dirname "$0")/dbus_lib.sh"
DRIVER=$1

mkdir -p "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"  # no session bus found by its socket
unset DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus"

start_fake() {  # mutter|screensaver
  /usr/bin/python3 "$FAKES/fake_idle_desktop.py" "$1" >"$WORK/$1.out" 2>&1 &
  STARTED_PIDS+=($!)
  printf -v "FAKE_${1^^}_PID" '%s' "$!"
  wait_for_line "$WORK/$1.out" "^fake $1 ready" 10
}
fake_call() {  # METHOD [ARG]: on the fake that owns NAME ($FAKE_NAME)
  gdbus call --session --dest "$FAKE_NAME" --object-path /org/pimsel/FakeIdle \
    --method "org.pimsel.FakeIdle.$1" "${@:2}" >/dev/null
}
last_idle() { grep -E '^idle ' "$DRIVER_OUT" | tail -1; }

start_bus SESSION_BUS
export DBUS_SESSION_BUS_ADDRESS=$SESSION_BUS

# 1. GNOME's monitor wins over the screen saver and the X11 counter; its watches keep the
# answer without asking again.
start_fake mutter
start_fake screensaver
FAKE_NAME=org.gnome.Mutter.IdleMonitor
start_driver --x11 42
wait_for_line "$DRIVER_OUT" "^idle time from GNOME's idle monitor"
wait_for_line "$WORK/mutter.out" '^call AddUserActiveWatch$'
fake_call Back        # the user-active watch fires
wait_for_count "$DRIVER_OUT" '^idle 0$' 1
fake_call Away 12000  # the 10-second idle watch fires
wait_for_line "$DRIVER_OUT" '^idle 1[0-9]$'
fake_call Back
wait_for_count "$DRIVER_OUT" '^idle 0$' 2
# A stranger cannot fire our watches: only the monitor's own signals count.
gdbus emit --session --object-path /org/gnome/Mutter/IdleMonitor/Core \
  --signal org.gnome.Mutter.IdleMonitor.WatchFired 1 >/dev/null
sleep 0.5
[[ "$(last_idle)" == "idle 0" ]] || fail "a stranger's WatchFired counted: $(last_idle)"
fake_call Away 15000  # fires again, and a new user-active watch is set after it
wait_for_count "$DRIVER_OUT" '^idle 1[0-9]$' 2
wait_for_count "$WORK/mutter.out" '^call AddUserActiveWatch$' 3
fake_call Back
wait_for_count "$DRIVER_OUT" '^idle 0$' 3
(($(grep -c '^call GetIdletime$' "$WORK/mutter.out") == 1)) || fail "the idle time was polled"
(($(grep -c '^idle time from' "$DRIVER_OUT") == 1)) || fail "the source was said more than once"
stop_driver
kill "$FAKE_MUTTER_PID"

# 2. Without GNOME: the screen saver, asked in the background, its answer in milliseconds.
FAKE_NAME=org.freedesktop.ScreenSaver
start_driver --x11 42
wait_for_line "$DRIVER_OUT" '^idle time from the screen saver'
fake_call Away 200000
wait_for_line "$DRIVER_OUT" '^idle 2[0-9][0-9]$' 10
stop_driver
kill "$FAKE_SCREENSAVER_PID"

# 3. No desktop monitor on the bus: the X11 counter.
start_driver --x11 42
wait_for_line "$DRIVER_OUT" '^idle time from the X11 screen-saver counter$'
wait_for_line "$DRIVER_OUT" '^idle 42$'
stop_driver

# 4. No session bus and no X display: logind's idle hint, re-read now and then.
unset DBUS_SESSION_BUS_ADDRESS
start_bus SYSTEM_BUS
export DBUS_SYSTEM_BUS_ADDRESS=$SYSTEM_BUS
/usr/bin/python3 "$FAKES/fake_login1.py" >"$WORK/login1.out" 2>&1 &
STARTED_PIDS+=($!)
wait_for_line "$WORK/login1.out" '^fake login1 ready' 10
login1() {
  gdbus call --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    --method org.pimsel.FakeLogin1.Emit "$1" >/dev/null
}
login1 away
start_driver
wait_for_line "$DRIVER_OUT" "^idle time from logind's idle hint$"
wait_for_line "$DRIVER_OUT" '^idle 3[0-9][0-9]$'
login1 active
wait_for_line "$DRIVER_OUT" '^idle 0$' 15
stop_driver
kill "$SYSTEM_BUS_PID"

# 5. Nothing at all: the user counts as present.
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-system-bus"
start_driver
wait_for_line "$DRIVER_OUT" '^idle time from nowhere'
wait_for_line "$DRIVER_OUT" '^idle 0$'
stop_driver
echo ok

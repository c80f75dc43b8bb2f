#!/usr/bin/env bash
# Idle time from a headless sway, which offers only KDE's idle protocol: the desktop idle
# monitor chooses it ahead of every other source and says so once, idle time grows once the
# seat has seen no input for the time asked, and input brings it back to nothing.
#   wayland_idle_test.sh PATH/TO/idle_driver PATH/TO/wayland_pointer
set -euo pipefail

driver=$1
pointer=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wayland_lib.sh
source "$here/wayland_lib.sh"

start_sway
start_pointer "$pointer"

# Neither a session bus nor an X display: only the compositor can tell.
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/none \
  "$driver" --wayland-after 1000 >"$work/idle.log" 2>"$work/idle.err" &
driver_pid=$!
pids+=("$driver_pid")
wait_for "grep -qsx ready $work/idle.log"
wait_for "grep -q '^idle time from' $work/idle.log"
grep -qx "idle time from the Wayland compositor's idle notifications (org_kde_kwin_idle)" \
  "$work/idle.log" || fail "chose: $(grep '^idle time from' "$work/idle.log")"

# Without input the compositor tells idleness after the second asked for; the idle time then
# counts on from there.
wait_for "grep -qx 'idle 2' $work/idle.log" 15
point move 100 100
wait_for '[[ $(tail -1 "$work/idle.log") == "idle 0" ]]'
wait_for "[[ \$(grep -cx 'idle 1' $work/idle.log) -ge 2 ]]" 15
[[ $(grep -c '^idle time from' "$work/idle.log") == 1 ]] || fail "the source was told twice"

kill -TERM "$driver_pid"
wait "$driver_pid" || fail "the idle driver did not stop cleanly"
echo "wayland idle: all checks passed"

#!/usr/bin/env bash
# One pet per session, as a user meets it: a second start is refused on one line before any
# surface is made, and `pimsel --quit` ends the running pet, on a private session bus and
# without any bus. Also -h and an unknown option. The pet runs headless (no display, output
# not a terminal).
# Usage: single_instance_test.sh PIMSEL
set -uo pipefail
pimsel=$1
work=$(mktemp -d /tmp/pimsel-single.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
wait_for() {  # wait_for FILE PATTERN: up to 5 s
  for _ in $(seq 50); do
    grep -Eq "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line matching '$2' in $1: $(cat "$1" 2>/dev/null)"
}
lines() { wc -l <"$1"; }

unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
export PULSE_SERVER="unix:$work/no-sound-server"

# start_pet NAME [OPTIONS...]: the pet in the background, its log in $work/NAME-state.
start_pet() {
  local name=$1
  shift
  XDG_STATE_HOME="$work/$name-state" "$pimsel" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pet=$!
  pids+=("$pet")
  wait_for "$work/$name-state/pimsel/Pimsel.log" 'started; Accessibility access'
}

# refused NAME [ENV...]: a second start, with --window where no display answers: had it made a
# surface it would fail with status 1.
refused() {
  local name=$1
  shift
  env "$@" "$pimsel" --window >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  [ $status -eq 0 ] || fail "$name: a second start exited $status: $(cat "$work/$name.err")"
  [ ! -s "$work/$name.out" ] || fail "$name: a second start wrote to stdout"
  [ "$(lines "$work/$name.err")" -eq 1 ] && grep -q 'already running' "$work/$name.err" ||
    fail "$name: expected one line saying the pet runs: $(cat "$work/$name.err")"
}

# quits NAME: `pimsel --quit` exits 0 and the pet has ended with status 0 by then.
quits() {
  "$pimsel" --quit 2>"$work/$1-quit.err" || fail "$1: --quit exited $?: $(cat "$work/$1-quit.err")"
  # --quit returns once the pet has let go of the session; it may still be exiting.
  for _ in $(seq 20); do
    kill -0 "$pet" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pet" 2>/dev/null && fail "$1: the pet still runs after --quit"
  wait "$pet"
  local status=$?
  [ $status -eq 0 ] || fail "$1: the pet ended with status $status after --quit"
  "$pimsel" --quit 2>"$work/$1-none.err"
  status=$?
  [ $status -eq 1 ] || fail "$1: --quit with no pet exited $status"
  [ "$(lines "$work/$1-none.err")" -eq 1 ] || fail "$1: --quit with no pet: $(cat "$work/$1-none.err")"
}

# 1. On a session bus: the name decides even across runtime folders; hook signals still go.
mkdir -m 0700 "$work/runtime" "$work/runtime2" "$work/runtime-nobus"
export XDG_RUNTIME_DIR="$work/runtime"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" 2>/dev/null &
pids+=($!)
wait_for "$work/bus-address" '^unix:'
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")

start_pet bus
refused bus-second
refused bus-other-runtime XDG_RUNTIME_DIR="$work/runtime2"
"$pimsel" --signal type || fail "--signal beside a running pet exited $?"
kill -0 "$pet" 2>/dev/null || fail "the pet died: $(cat "$work/bus.err")"
quits bus

# A pet killed outright leaves its lock file behind; the next start is not fooled by it.
start_pet killed
kill -KILL "$pet"
wait "$pet" 2>/dev/null
start_pet after-kill
quits after-kill

# 2. Without any bus: the lock in the runtime folder decides, and --quit goes through it.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/runtime-nobus"
start_pet nobus
refused nobus-second
quits nobus

# 3. -h is --help; an unknown option is named on one line and the pet starts all the same.
"$pimsel" -h >"$work/h.out" || fail "-h exited $?"
"$pimsel" --help >"$work/help.out"
cmp -s "$work/h.out" "$work/help.out" || fail "-h does not print the help"
start_pet unknown --frobnicate
[ "$(lines "$work/unknown.err")" -ge 1 ] && [ "$(grep -c -- '--frobnicate' "$work/unknown.err")" -eq 1 ] ||
  fail "expected one line naming --frobnicate: $(cat "$work/unknown.err")"
quits unknown
echo "single instance: ok"

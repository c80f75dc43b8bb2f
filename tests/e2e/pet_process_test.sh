#!/usr/bin/env bash
# The built program as a user runs it, headless (no display, output not a terminal): it
# starts, logs its start line, takes hook signals from `pimsel --signal`, runs on without a
# session bus, and ends cleanly on SIGTERM.
# Usage: pet_process_test.sh PIMSEL
set -uo pipefail
pimsel=$1
work=$(mktemp -d /tmp/pimsel-e2e.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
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

mkdir -m 0700 "$work/runtime" "$work/empty-runtime"
unset DISPLAY WAYLAND_DISPLAY
export XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"

# 1. With a session bus.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus-address" 2>/dev/null &
pids+=($!)
wait_for "$work/bus-address" '^unix:'
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus-address")

"$pimsel" >"$work/out" 2>"$work/err" &
pet=$!
pids+=($pet)
wait_for "$work/state/pimsel/Pimsel.log" \
  '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} \+0000 started; Accessibility access: (true|false)$'
[ "$(stat -c %a "$work/state/pimsel")" = 700 ] || fail "log folder is not private"
[ "$(stat -c %a "$work/state/pimsel/Pimsel.log")" = 600 ] || fail "log file is not private"

for name in working type done attention agents agentsback; do
  "$pimsel" --signal "$name" || fail "--signal $name exited $?"
done
"$pimsel" --signal bogus 2>"$work/bogus-err"
[ $? -eq 2 ] || fail "an unknown signal name must exit 2"
grep -q 'agentsback' "$work/bogus-err" || fail "the error must list the valid names"
"$pimsel" --scale 0 2>/dev/null
[ $? -eq 2 ] || fail "a bad --scale must exit 2"

sleep 0.5
kill -0 "$pet" 2>/dev/null || fail "the pet died: $(cat "$work/err")"
kill -TERM "$pet"
wait "$pet"
status=$?
[ $status -eq 0 ] || fail "SIGTERM must end the pet with status 0, got $status"
grep -q 'hook signals unavailable' "$work/err" && fail "the bus was there: $(cat "$work/err")"

# 2. Without any session bus: the pet runs on and says so once; --signal exits 1.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/empty-runtime"
"$pimsel" >/dev/null 2>"$work/err-nobus" &
pet=$!
pids+=($pet)
sleep 1.5
kill -0 "$pet" 2>/dev/null || fail "the pet died without a bus: $(cat "$work/err-nobus")"
[ "$(grep -c 'hook signals unavailable' "$work/err-nobus")" -eq 1 ] ||
  fail "expected one line about hook signals: $(cat "$work/err-nobus")"
"$pimsel" --signal working 2>"$work/send-err"
[ $? -eq 1 ] || fail "--signal without a bus must exit 1"
[ "$(wc -l <"$work/send-err")" -eq 1 ] || fail "one line of reason expected: $(cat "$work/send-err")"
kill -TERM "$pet"
wait "$pet" || fail "the pet without a bus did not end cleanly"
echo "pet process: ok"

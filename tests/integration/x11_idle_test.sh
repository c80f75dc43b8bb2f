#!/usr/bin/env bash
# The X11 idle monitor: it asks the server only when a bound from its last figure cannot answer,
# and copes with a server that misbehaves: stopped (no question may wait on it), killed (the
# process lives on and says so once), started again at the same display (the monitor connects
# again), stopped while the monitor is destroyed (quitting never hangs), and gone while the
# monitor sets its connection up (the process lives on and says so once).
#   x11_idle_test.sh PATH/TO/x11_idle_driver
set -euo pipefail

driver=$1
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
command -v xdotool >/dev/null || { echo "skipped: xdotool is not installed"; exit 77; }
work=$(mktemp -d)
pids=()
xvfb_pid=

cleanup() {
  local pid
  [[ -n $xvfb_pid ]] && kill -CONT "$xvfb_pid" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill -CONT "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tail -5 "$work/log" >&2 || true
  exit 1
}

wait_for() {
  local tries=$((${2:-5} * 20))
  while ((tries-- > 0)); do
    if eval "$1"; then return 0; fi
    sleep 0.05
  done
  fail "timed out waiting for: $1"
}

start_xvfb() {  # start_xvfb DISPLAY_NUMBER
  Xvfb ":$1" -screen 0 640x480x24 -nolisten tcp 2>>"$work/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
}

# The server is killed and started again at the same number, so the number must not be one
# that the other tests' servers (which take the lowest free one) grab meanwhile: a high one.
start_first_xvfb() {
  local tries
  for ((tries = 0; tries < 20; tries++)); do
    number=$((300 + (RANDOM % 600)))
    [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]] && continue
    start_xvfb "$number"
    local wait=100
    while ((wait-- > 0)) && [[ ! -S /tmp/.X11-unix/X$number ]] && kill -0 "$xvfb_pid" 2>/dev/null; do
      sleep 0.05
    done
    kill -0 "$xvfb_pid" 2>/dev/null && [[ -S /tmp/.X11-unix/X$number ]] && return 0
  done
  fail "no X server could be started"
}

lines() { wc -l <"$work/log"; }
last_line() { tail -1 "$work/log"; }
# The longest question in the log after line $1.
slowest_after() { tail -n +"$(($1 + 1))" "$work/log" | awk '$1 == "idle" && $4 > m { m = $4 } END { print m + 0 }'; }

start_first_xvfb
export DISPLAY=:$number
unset XAUTHORITY

"$driver" "$work/log" "$work/stop" 2>"$work/err" &
driver_pid=$!
pids+=("$driver_pid")
wait_for "grep -q 'connected 1' $work/log"
sleep 1.2
idle=$(last_line | awk '{ print $2 }')
awk -v i="$idle" 'BEGIN { exit !(i >= 1.0) }' || fail "idle $idle s after a second without input"
xdotool key shift
sleep 0.3
idle=$(last_line | awk '{ print $2 }')
awk -v i="$idle" 'BEGIN { exit !(i < 0.5) }' || fail "idle $idle s right after a key"

# "Idle longer than 3 s?" A figure from the server plus the time since bounds the counter, so
# the answer is no without asking until that bound passes 3 s; then every call asks (and finds
# yes, there being no input), and after a key the quiet comes back.
bound_log=$work/bound
questions_at() { awk -v n="$1" '$1 == "longer" { if (++i == n) print $4 }' "$bound_log"; }
xdotool key shift
"$driver" "$bound_log" "$work/bound-stop" 3 2>>"$work/err" &
bound_pid=$!
pids+=("$bound_pid")
wait_for "grep -q '^longer 1' $bound_log" 15
quiet_lines=$(awk '$1 == "longer" && $2 == 1 { exit } $1 == "longer" { n++ } END { print n + 0 }' "$bound_log")
quiet_questions=$(questions_at "$quiet_lines")
((quiet_lines >= 5)) || fail "only $quiet_lines answers before the bound passed"
((quiet_questions <= 3)) || fail "$quiet_questions questions for $quiet_lines answers within the bound"
from=$(grep -c '^longer' "$bound_log")
sleep 0.6
grep -q '^longer 0' <(tail -n +"$((from + 1))" "$bound_log") && fail "no input, yet not idle"
asked=$(($(questions_at "$(grep -c '^longer' "$bound_log")") - $(questions_at "$from")))
((asked >= 3)) || fail "only $asked questions in 0.6 s past the bound"
xdotool key shift
from=$(grep -c '^longer' "$bound_log")
wait_for "tail -n +$((from + 1)) $bound_log | grep -q '^longer 0'"
sleep 0.3
from=$(grep -c '^longer' "$bound_log")
sleep 1
asked=$(($(questions_at "$(grep -c '^longer' "$bound_log")") - $(questions_at "$from")))
((asked <= 1)) || fail "$asked questions in the second after a key"
touch "$work/bound-stop"
wait "$bound_pid" || fail "the bound driver ended with status $?"
bound_summary="within the bound: $quiet_questions questions for $quiet_lines answers"

# Stopped: every question still returns at once.
kill -STOP "$xvfb_pid"
from=$(lines)
sleep 2
kill -0 "$driver_pid" || fail "the driver ended while the server was stopped"
((($(lines) - from) >= 10)) || fail "questions stalled while the server was stopped"
stopped_slowest=$(slowest_after "$from")
awk -v t="$stopped_slowest" 'BEGIN { exit !(t < 50) }' ||
  fail "a question took $stopped_slowest ms with the server stopped"
kill -CONT "$xvfb_pid"
sleep 0.5

# Killed: the process lives on, says so once, and connects again to a new server.
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
from=$(lines)
wait_for "last_line | grep -q 'connected 0'"
sleep 1
kill -0 "$driver_pid" || fail "the driver ended with the X server: $(cat "$work/err")"
gone_slowest=$(slowest_after "$from")
start_xvfb "$number"
wait_for "[[ -S /tmp/.X11-unix/X$number ]]"
kill -0 "$xvfb_pid" 2>/dev/null || fail "the X server did not start again at :$number"
wait_for "last_line | grep -q 'connected 1'" 5
said=$(grep -c "lost the X server" "$work/err" || true)
[[ $said == 1 ]] || fail "the loss was reported $said times: $(cat "$work/err")"

# Quitting while the server is stopped does not hang.
kill -STOP "$xvfb_pid"
touch "$work/stop"
wait_for "grep -q '^stopped' $work/log" 3
wait "$driver_pid" || fail "the driver ended with status $?"
quit=$(awk '$1 == "stopped" { print $3 }' "$work/log")
kill -CONT "$xvfb_pid"

# A server that dies right after a client connected hangs up while the client sets up its
# extensions: every new connection does so here.
hangup_number=$((number + 1))
[[ -e /tmp/.X11-unix/X$hangup_number ]] && hangup_number=$((number - 1))
python3 "$(dirname "$0")/x11_hangup_server.py" "$hangup_number" "$work/hangups" 2>>"$work/err" &
pids+=("$!")
wait_for "[[ -S /tmp/.X11-unix/X$hangup_number ]]"
: >"$work/hangup-log"
: >"$work/hangup-err"
DISPLAY=:$hangup_number "$driver" "$work/hangup-log" "$work/hangup-stop" 2>"$work/hangup-err" &
hangup_pid=$!
pids+=("$hangup_pid")
# The monitor tries again 500 ms after a failed attempt.
wait_for "[[ \$(wc -l <$work/hangups 2>/dev/null || echo 0) -ge 3 ]]" 10
kill -0 "$hangup_pid" 2>/dev/null || fail "the driver ended on a server that hung up: $(cat "$work/hangup-err")"
grep '^idle' "$work/hangup-log" | grep -qv '^idle 0.000' && fail "an idle time from a server that never gave one"
said=$(grep -c "lost the X server" "$work/hangup-err" || true)
[[ $said == 1 ]] || fail "a server hanging up was reported $said times: $(cat "$work/hangup-err")"
touch "$work/hangup-stop"
wait "$hangup_pid" || fail "the driver on a server that hung up ended with status $?"
hangups=$(wc -l <"$work/hangups")

echo "$bound_summary; stopped server: slowest question ${stopped_slowest} ms; killed server: slowest ${gone_slowest} ms;" \
  "reconnected; quit in ${quit} ms with the server stopped; lived through $hangups hang-ups during set-up"

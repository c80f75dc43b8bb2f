#!/usr/bin/env bash
# What the running pet costs the machine as a whole process, measured side by side in the same
# run with Debian's classic X11 desktop pet oneko, which serves as the yardstick.
#
#   bash bench/whole_process_bench.sh [PIMSEL]
#
# PIMSEL defaults to build-release/pimsel in the repository. Needs Xvfb, xdotool, tmux, strace,
# dbus-daemon and oneko (Debian package oneko, /usr/games/oneko; set ONEKO to choose another).
#
# Four scenarios, each with a fresh pet and a fresh oneko on one private Xvfb display:
#   window, animating    pimsel --window; `pimsel --signal type` every 3 s keeps it typing,
#                        and the X pointer, moved by xdotool every second, keeps oneko running
#   window, at rest      no signals and no pointer moves: resting pauses; oneko falls asleep
#   terminal, animating  pimsel --terminal inside a private tmux server (only the pet is
#   terminal, at rest    measured, not tmux), with the same signals; oneko again beside it
# After a warm-up that leaves out start-up, each scenario measures over a 60 s window:
#   CPU seconds (utime + stime from /proc/PID/stat) and as a share of one core, peak resident
#   memory (VmHWM), and voluntary context switches per second summed over all threads;
# then, in a separate 10 s window so that tracing does not inflate the CPU figure, system calls
# per second counted with `strace -f -c`: the wakeup figure the budgets use.
# Budgets (exit 1 when any is missed, after printing everything): while animating at most 0.3 %
# of one core, at most 20 MB resident, and CPU and system calls no higher than oneko's; at rest
# fewer system calls than oneko. Both surfaces are held to the same budgets.
#
# The pet gets a private session bus, a second private bus as its system bus (no logind on it),
# no sound server, and its own HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR in a temporary folder;
# TZ is chosen so that it is about noon for the pet and no night clips play. The terminal pet
# runs without DISPLAY, as on a machine without a desktop.
# WINDOW_SECONDS, STRACE_SECONDS and WARMUP_SECONDS (60, 10, 5) shorten a trial run.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
pimsel=$(realpath "${1:-$here/build-release/pimsel}")
oneko=${ONEKO:-/usr/games/oneko}
window_seconds=${WINDOW_SECONDS:-60}
strace_seconds=${STRACE_SECONDS:-10}
warmup_seconds=${WARMUP_SECONDS:-5}
signal_every=3  # seconds; a "type" keeps the pet working for minutes, so this never lapses
clk_tck=$(getconf CLK_TCK)
max_cpu_percent=0.3
max_rss_mb=20

for tool in "$pimsel" "$oneko" Xvfb xdotool tmux strace dbus-daemon timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "whole_process_bench: $tool is missing" >&2
    exit 2
  fi
done

work=$(mktemp -d /tmp/pimsel-whole-process.XXXXXX)
tmux_socket="pimsel-bench-$$"
daemons=()   # Xvfb and the buses: live for the whole run
scenario=()  # the pet, oneko and the driver of the scenario running now

stop_all() {  # stop_all PID...: ends processes this script started and reaps them
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}

cleanup() {
  trap - EXIT INT TERM
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  stop_all "${scenario[@]}"
  stop_all "${daemons[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

load_average() {
  cut -d' ' -f1-3 /proc/loadavg
}

wait_for_file() {  # wait_for_file FILE WHAT: up to 10 s for FILE to hold a line
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $1 ]] && return 0
    sleep 0.1
  done
  echo "whole_process_bench: $2 did not start" >&2
  exit 2
}

start_xvfb() {  # sets display; Xvfb picks a free display number itself
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
  daemons+=($!)
  wait_for_file "$work/display" Xvfb
  display=":$(head -n 1 "$work/display")"
}

start_bus() {  # start_bus NAME VARIABLE: a new private bus, its address put in VARIABLE
  dbus-daemon --session --nofork --print-address=3 3>"$work/$1.address" >/dev/null 2>&1 &
  daemons+=($!)
  wait_for_file "$work/$1.address" "the $1 bus"
  printf -v "$2" '%s' "$(head -n 1 "$work/$1.address")"
}

# A POSIX TZ in which it is now about noon (POSIX offsets count west of Greenwich).
midday_zone() {
  local offset=$((12 - 10#$(date -u +%H)))
  printf 'PIM%+d' $((-offset))
}

# /proc figures of one process: "utime stime voluntary_switches", in clock ticks and summed
# over its threads for the switches.
sample_proc() {
  local pid=$1 ticks switches=0 task
  # Fields after the command name, which may hold spaces: utime and stime are 12th and 13th.
  ticks=$(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12, $13 }')
  for task in /proc/"$pid"/task/*/status; do
    switches=$((switches + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task" 2>/dev/null ||
      echo 0)))
  done
  echo "$ticks $switches"
}

peak_rss_kb() {
  awk '/^VmHWM/ { print $2 }' "/proc/$1/status"
}

# Counts the system calls of every thread of PID for strace_seconds; the table goes to FILE.
strace_window() {  # strace_window PID FILE
  timeout -s INT "$strace_seconds" strace -f -c -o "$2" -p "$1" 2>"$2.err" || true
}

total_calls() {  # the "total" row's call count of an strace -c table, or n/a
  awk '$NF == "total" { print $4; found = 1 } END { if (!found) print "n/a" }' "$1" 2>/dev/null ||
    echo n/a
}

top_calls() {  # the five most frequent calls of an strace -c table, as "name count, ..."
  awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { print $4, $NF }' "$1" 2>/dev/null |
    sort -rn | head -n 5 | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1 }'
}

# Everything the pet sees of the outside world; the same for both surfaces.
pet_env=()
set_pet_env() {
  mkdir -p -m 0700 "$work/home/Downloads" "$work/state" "$work/runtime"
  pet_env=(
    PATH=/usr/bin:/bin HOME="$work/home" XDG_STATE_HOME="$work/state"
    XDG_RUNTIME_DIR="$work/runtime" TZ="$(midday_zone)"
    DBUS_SESSION_BUS_ADDRESS="$session_bus" DBUS_SYSTEM_BUS_ADDRESS="$system_bus"
    PULSE_SERVER="unix:$work/no-sound-server"
  )
}

send_signal() {
  env -i "${pet_env[@]}" "$pimsel" --signal "$1" || true
}

start_oneko() {  # sets oneko_pid
  env DISPLAY="$display" "$oneko" 2>"$work/oneko.err" &
  oneko_pid=$!
  scenario+=("$oneko_pid")
}

start_pet() {  # start_pet window|terminal: sets pet_pid
  if [[ $1 == window ]]; then
    env -i "${pet_env[@]}" DISPLAY="$display" "$pimsel" --window 2>"$work/pet.err" &
    pet_pid=$!
    scenario+=("$pet_pid")
  else
    local command
    command="exec env -i $(printf '%q ' "${pet_env[@]}") TERM=tmux-256color"
    command+=" $(printf '%q' "$pimsel") --terminal 2>$(printf '%q' "$work/pet.err")"
    tmux -L "$tmux_socket" -f /dev/null new-session -d -s pet -x 80 -y 30 "$command"
    pet_pid=$(tmux -L "$tmux_socket" list-panes -t pet -F '#{pane_pid}')
  fi
}

# Keeps both programs busy: a "type" signal every few seconds for the pet, and the pointer
# moved every second between far points, clear of the pet's corner, for oneko to chase.
drive() {
  local xs=(100 800 150 750) ys=(700 250 200 650) i=0
  while :; do
    DISPLAY="$display" xdotool mousemove "${xs[i % 4]}" "${ys[i % 4]}" 2>/dev/null || true
    ((i % signal_every == 0)) && send_signal type
    sleep 1
    i=$((i + 1))
  done
}

both_alive() {  # both_alive WHEN: a program that died leaves nothing to measure
  local pid
  for pid in "$pet_pid" "$oneko_pid"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "whole_process_bench: a program died $1:" >&2
      cat "$work/pet.err" "$work/oneko.err" >&2
      exit 2
    fi
  done
}

stop_scenario() {
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  stop_all "${scenario[@]}"
  scenario=()
}

ratio() {
  awk -v p="$1" -v o="$2" 'BEGIN {
    if (p == "n/a" || o == "n/a" || o == 0) print "n/a"; else printf "%.2f", p / o }'
}

verdict=0
check() {  # check LABEL CONDITION_FOR_AWK: prints PASS or FAIL; a figure missing fails
  if [[ $2 != *n/a* ]] && awk "BEGIN { exit !($2) }"; then
    printf '  PASS  %s\n' "$1"
  else
    printf '  FAIL  %s\n' "$1"
    verdict=1
  fi
}

# The figures of one program over the scenario, as
# "cpu_s percent rss_mb calls_s switches_s user_s system_s".
figures() {  # figures START_SAMPLE END_SAMPLE RSS_KB STRACE_FILE
  local calls
  calls=$(total_calls "$4")
  awk -v s="$1" -v e="$2" -v rss="$3" -v calls="$calls" -v tck="$clk_tck" \
    -v w="$window_seconds" -v st="$strace_seconds" 'BEGIN {
      split(s, a, " "); split(e, b, " ")
      user = (b[1] - a[1]) / tck
      kernel = (b[2] - a[2]) / tck
      cpu = user + kernel
      printf "%.2f %.3f %.1f %s %.1f %.2f %.2f\n", cpu, 100 * cpu / w, rss / 1024,
        (calls == "n/a" ? "n/a" : sprintf("%.1f", calls / st)), (b[3] - a[3]) / w, user, kernel }'
}

row() {
  printf '  %-14s %8s %8s %12s %12s %12s\n' "$@"
}

run_scenario() {  # run_scenario window|terminal animating|rest
  local surface=$1 mode=$2 driver pet_start oneko_start pet_end oneko_end pet_rss oneko_rss
  echo
  if [[ $mode == animating ]]; then
    echo "$surface, animating (pet: --signal type every ${signal_every} s;" \
      "oneko: pointer moved by xdotool every 1 s); load average $(load_average)"
  else
    echo "$surface, at rest (no signals, no pointer moves: oneko falls asleep);" \
      "load average $(load_average)"
  fi

  start_oneko
  start_pet "$surface"
  if [[ $mode == animating ]]; then
    drive &
    driver=$!
    scenario+=("$driver")
  fi
  sleep "$warmup_seconds"
  both_alive "during warm-up"

  pet_start=$(sample_proc "$pet_pid")
  oneko_start=$(sample_proc "$oneko_pid")
  sleep "$window_seconds"
  both_alive "while measured"
  pet_end=$(sample_proc "$pet_pid")
  oneko_end=$(sample_proc "$oneko_pid")
  pet_rss=$(peak_rss_kb "$pet_pid")
  oneko_rss=$(peak_rss_kb "$oneko_pid")

  strace_window "$pet_pid" "$work/pet.strace" &
  local tracer=$!
  strace_window "$oneko_pid" "$work/oneko.strace"
  wait "$tracer" || true
  stop_scenario

  local p o
  read -r -a p <<<"$(figures "$pet_start" "$pet_end" "$pet_rss" "$work/pet.strace")"
  read -r -a o <<<"$(figures "$oneko_start" "$oneko_end" "$oneko_rss" "$work/oneko.strace")"
  row program "CPU s" "% core" "peak RSS MB" "syscalls/s" "vol. cs/s"
  row "pimsel" "${p[@]:0:5}"
  row "oneko" "${o[@]:0:5}"
  row "pimsel/oneko" "$(ratio "${p[0]}" "${o[0]}")" "$(ratio "${p[1]}" "${o[1]}")" \
    "$(ratio "${p[2]}" "${o[2]}")" "$(ratio "${p[3]}" "${o[3]}")" "$(ratio "${p[4]}" "${o[4]}")"
  echo "  CPU s, user + system: pimsel ${p[5]} + ${p[6]}, oneko ${o[5]} + ${o[6]}"
  echo "  most frequent calls in ${strace_seconds} s:"
  echo "    pimsel: $(top_calls "$work/pet.strace")"
  echo "    oneko:  $(top_calls "$work/oneko.strace")"
  if [[ ${p[3]} == n/a || ${o[3]} == n/a ]]; then
    echo "  strace could not attach: $(cat "$work/pet.strace.err" "$work/oneko.strace.err")"
  fi

  if [[ $mode == animating ]]; then
    check "at most ${max_cpu_percent} % of one core (${p[1]} %)" "${p[1]} <= $max_cpu_percent"
    check "at most ${max_rss_mb} MB resident (${p[2]} MB)" "${p[2]} <= $max_rss_mb"
    check "CPU no higher than oneko's (${p[0]} s vs ${o[0]} s)" "${p[0]} <= ${o[0]}"
    check "system calls no more than oneko's (${p[3]}/s vs ${o[3]}/s)" "${p[3]} <= ${o[3]}"
  else
    check "fewer system calls than oneko (${p[3]}/s vs ${o[3]}/s)" "${p[3]} < ${o[3]}"
  fi
}

echo "whole process: $pimsel beside $oneko"
echo "CPU, peak RSS and voluntary context switches (all threads) over ${window_seconds} s;" \
  "then wakeups as system calls per second under strace -f -c over ${strace_seconds} s"
echo "CLK_TCK $clk_tck; load average at start $(load_average)"
start_xvfb
start_bus session session_bus
start_bus system system_bus
set_pet_env

run_scenario window animating
run_scenario window rest
run_scenario terminal animating
run_scenario terminal rest

echo
echo "load average at end $(load_average)"
if ((verdict == 0)); then echo "within budget"; else echo "OVER BUDGET"; fi
exit "$verdict"

#!/usr/bin/env bash
# What the running pet costs the machine as a whole process, measured side by side in the same
# run with the floor, a bare 12-frames-a-second Xlib loop (bench/bare_x11_loop.cpp: a window,
# a cached pixmap copied on every tick of a timerfd, poll), and with Debian's classic X11 desktop
# pet oneko. Every figure is also given as a ratio to the bare loop's.
#
#   bash bench/whole_process_bench.sh [PIMSEL]
#
# PIMSEL defaults to build-release/pimsel in the repository; the bare loop is looked for beside
# it in bench/ (set BARE_LOOP to choose another). Needs Xvfb, xdotool, tmux, strace,
# dbus-daemon, Debian's python3 with python3-gi, and oneko (Debian package oneko,
# /usr/games/oneko; set ONEKO to choose another).
#
# Scenarios, each with a fresh pet, oneko and bare loop on one private Xvfb display:
#   window, typing       pimsel --window; `pimsel --signal type` every 2 s keeps it typing,
#                        and the X pointer, moved by xdotool every second, keeps oneko running
#   window, at rest      no signals and no pointer moves: idle clips only; oneko falls asleep
#   terminal, typing     pimsel --terminal inside a private tmux server (only the pet is
#   terminal, at rest    measured, not tmux), with the same signals; oneko again beside it
#   window, busy bus     at rest, while another client emits 200 unrelated signals a second
#                        and makes a name appear and vanish (bench/busy_bus.py)
# After a warm-up that leaves out start-up (the pet's ends with it releasing its start-up code
# pages 10 s in), each scenario measures over a 60 s window, for
# each program:
#   CPU in nanoseconds (the first field of /proc/PID/task/*/schedstat, summed over threads),
#   wakeups as voluntary context switches of all threads (/proc/PID/task/*/status),
#   pictures shown: for a window, the X server's Damage reports on its top-level windows
#   (bench/x_client_stats.py); for the terminal pet, the write calls of its main thread (one
#   per picture), and private memory (USS: Private_Clean + Private_Dirty of smaps_rollup);
# then, in a separate 10 s window so that tracing does not inflate the figures above, system
# calls per second counted with `strace -f -c`.
# Last, a memory run: the pet in its window for PIMSEL_BENCH_MEMORY_MINUTES minutes (default
# 3; the budget is set for 30) cycling through every hook signal, taps on the pet and a
# partial download appearing and going, with its USS and the bytes of the pixmaps the X server
# holds for it (X-Resource) read after 30 s and at the end.
#
# Budgets (exit 1 when any is missed, after printing everything):
#   typing, window and terminal: CPU <= 1.2x the bare loop's and <= 1.0x oneko's; wakeups <=
#     pictures shown + 1 a second; at most 0.3 % of one core; at most 20 MB resident; system
#     calls no more than oneko's
#   at rest: wakeups <= pictures shown + 0.8 a second; fewer system calls than oneko
#   busy bus: wakeups <= pictures shown + 0.8 a second, and the bus thread (GDBus's worker, which
#     reads every message the bus sends the pet) woken no more often than at rest on the quiet
#     bus (the window, at rest, above), give or take the one wakeup a window's edge may cut
#   memory run: USS <= 6 MB at the end
#
# The pet gets a private session bus, a second private bus as its system bus (no logind on it),
# no sound server, and its own HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR in a temporary folder;
# TZ is chosen so that it is about noon for the pet and no night clips play. The terminal pet
# runs without DISPLAY, as on a machine without a desktop.
# WINDOW_SECONDS, STRACE_SECONDS and WARMUP_SECONDS (60, 10, 15) shorten a trial run;
# PIMSEL_BENCH_SCENARIOS (default "window-typing window-rest terminal-typing terminal-rest
# window-busy memory") picks scenarios.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=process_bench_lib.sh
source "$here/bench/process_bench_lib.sh"
pimsel=$(realpath "${1:-$here/build-release/pimsel}")
bare=${BARE_LOOP:-$(dirname "$pimsel")/bench/bare_x11_loop}
oneko=${ONEKO:-/usr/games/oneko}
python=/usr/bin/python3  # Debian's, with python3-gi
stats="$here/bench/x_client_stats.py"
window_seconds=${WINDOW_SECONDS:-60}
strace_seconds=${STRACE_SECONDS:-10}
warmup_seconds=${WARMUP_SECONDS:-15}
memory_minutes=${PIMSEL_BENCH_MEMORY_MINUTES:-3}
scenarios=${PIMSEL_BENCH_SCENARIOS:-window-typing window-rest terminal-typing terminal-rest window-busy memory}
signal_every=2  # seconds; a "type" keeps the pet working for minutes, so this never lapses
max_cpu_percent=0.3
max_rss_mb=20
max_cpu_to_bare=1.2
max_cpu_to_oneko=1.0
typing_wakeups_over_frames=1.0  # a second
rest_wakeups_over_frames=0.8    # a second: the two repeating timers take 0.73
max_uss_mb=6

for tool in "$pimsel" "$bare" "$oneko" "$python" Xvfb xdotool tmux strace dbus-daemon timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "whole_process_bench: $tool is missing" >&2
    exit 2
  fi
done

work=$(mktemp -d /tmp/pimsel-whole-process.XXXXXX)
tmux_socket="pimsel-bench-$$"
daemons=()   # Xvfb and the buses: live for the whole run
scenario=()  # the programs and drivers of the scenario running now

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

# Voluntary context switches of GDBus's worker thread: every message the bus sends the pet
# wakes it first, so this counts what the bus costs the pet, apart from its timers and frames.
bus_thread_wakeups() {
  local task switches=0
  for task in /proc/"$1"/task/*; do
    [[ $(cat "$task/comm" 2>/dev/null) == gdbus ]] || continue
    switches=$((switches + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")))
  done
  echo "$switches"
}

peak_rss_kb() {
  awk '/^VmHWM/ { print $2 }' "/proc/$1/status"
}

uss_kb() {  # private memory: pages of this process alone
  awk '/^Private_(Clean|Dirty):/ { kb += $2 } END { print kb + 0 }' "/proc/$1/smaps_rollup"
}

# The process's own anonymous memory (heap, stacks, relocated library data). USS also counts
# the pages of library and program code that no other process maps at the moment, so it swings
# by megabytes with what else runs on the machine; this part does not.
anon_kb() {
  awk '/^Anonymous:/ { kb += $2 } END { print kb + 0 }' "/proc/$1/smaps_rollup"
}

# Pages mapped from files (program and library code, read-only data), whether or not another
# process shares them: the most of them USS can count, on a machine where nothing else runs.
file_kb() {
  awk '/^Rss:/ { kb += $2 } /^Anonymous:/ { kb -= $2 } END { print kb + 0 }' "/proc/$1/smaps_rollup"
}

main_thread_writes() {  # write calls of the main thread: the terminal pet's pictures
  awk '/^syscw:/ { print $2 }' "/proc/$1/task/$1/io"
}

pixmap_bytes() {
  DISPLAY="$display" "$python" "$stats" pixmap-bytes "$1" 2>/dev/null || echo n/a
}

# Counts the system calls of every thread of PID for strace_seconds; the table goes to FILE.
strace_window() {  # strace_window PID FILE
  timeout -s INT "$strace_seconds" strace -f -c -o "$2" -p "$1" 2>"$2.err" || true
}

total_calls() {  # the "total" row's call count of an strace -c table, or n/a
  awk '$NF == "total" { print $4; found = 1 } END { if (!found) print "n/a" }' "$1" 2>/dev/null ||
    echo n/a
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

start_others() {  # sets oneko_pid and bare_pid
  env DISPLAY="$display" "$oneko" 2>"$work/oneko.err" &
  oneko_pid=$!
  env DISPLAY="$display" "$bare" 2>"$work/bare.err" &
  bare_pid=$!
  scenario+=("$oneko_pid" "$bare_pid")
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

# Keeps the animators busy: a "type" signal every few seconds for the pet, and the pointer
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

all_alive() {  # all_alive WHEN: a program that died leaves nothing to measure
  local pid
  for pid in "$pet_pid" "$oneko_pid" "$bare_pid"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "whole_process_bench: a program died $1:" >&2
      cat "$work/pet.err" "$work/oneko.err" "$work/bare.err" >&2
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

# The figures of one program over the measured window, as
# "cpu_ms percent wakeups_s frames_s uss_mb rss_mb calls_s".
figures() {  # figures START_SAMPLE END_SAMPLE FRAMES USS_KB RSS_KB STRACE_FILE
  local calls
  calls=$(total_calls "$6")
  awk -v s="$1" -v e="$2" -v frames="$3" -v uss="$4" -v rss="$5" -v calls="$calls" \
    -v w="$window_seconds" -v st="$strace_seconds" 'BEGIN {
      split(s, a, " "); split(e, b, " ")
      cpu = (b[1] - a[1]) / 1e9
      printf "%.1f %.3f %.2f %s %.2f %.1f %s\n", 1000 * cpu, 100 * cpu / w, (b[2] - a[2]) / w,
        (frames == "n/a" ? "n/a" : sprintf("%.2f", frames / w)), uss / 1024, rss / 1024,
        (calls == "n/a" ? "n/a" : sprintf("%.1f", calls / st)) }'
}

row() {
  printf '  %-14s %9s %8s %10s %10s %8s %8s %11s\n' "$@"
}

# How often the bus thread woke in the last quiet window at rest.
quiet_bus_wakeups=n/a

run_scenario() {  # run_scenario window|terminal typing|rest [busy]
  local surface=$1 mode=$2 busy=${3:-} driver noise
  echo
  case $mode in
    typing) echo "$surface, typing (pet: --signal type every ${signal_every} s;" \
      "oneko: pointer moved by xdotool every 1 s)${busy:+, busy bus}; load average $(load_average)" ;;
    rest) echo "$surface, at rest (no signals, no pointer moves: oneko falls asleep)${busy:+;" \
      "busy bus: 200 unrelated signals a second and a name coming and going}; load average" \
      "$(load_average)" ;;
  esac

  start_others
  start_pet "$surface"
  if [[ $mode == typing ]]; then
    drive &
    driver=$!
    scenario+=("$driver")
  fi
  if [[ -n $busy ]]; then
    env -i "${pet_env[@]}" "$python" "$here/bench/busy_bus.py" 200 >"$work/busy.out" 2>&1 &
    noise=$!
    scenario+=("$noise")
  fi
  sleep "$warmup_seconds"
  all_alive "during warm-up"

  # Pictures are counted by watchers that start with the measured window and end with it.
  local pet_frames_file="$work/pet.frames" bare_frames_file="$work/bare.frames"
  local pet_writes_start=
  if [[ $surface == window ]]; then
    DISPLAY="$display" "$python" "$stats" frames "$pet_pid" "$window_seconds" \
      >"$pet_frames_file" 2>&1 &
    scenario+=($!)
  else
    pet_writes_start=$(main_thread_writes "$pet_pid")
  fi
  DISPLAY="$display" "$python" "$stats" frames "$bare_pid" "$window_seconds" \
    >"$bare_frames_file" 2>&1 &
  scenario+=($!)
  local p_start o_start b_start p_end o_end b_end bus_start bus_end
  p_start=$(sample_proc "$pet_pid")
  bus_start=$(bus_thread_wakeups "$pet_pid")
  o_start=$(sample_proc "$oneko_pid")
  b_start=$(sample_proc "$bare_pid")
  sleep "$window_seconds"
  all_alive "while measured"
  p_end=$(sample_proc "$pet_pid")
  bus_end=$(bus_thread_wakeups "$pet_pid")
  o_end=$(sample_proc "$oneko_pid")
  b_end=$(sample_proc "$bare_pid")
  sleep 1  # the picture watchers print their counts
  local pet_frames bare_frames
  if [[ $surface == window ]]; then
    pet_frames=$(tail -n 1 "$pet_frames_file")
  else
    pet_frames=$(($(main_thread_writes "$pet_pid") - pet_writes_start))
  fi
  bare_frames=$(tail -n 1 "$bare_frames_file")
  local p_uss o_uss b_uss p_rss o_rss b_rss p_pix
  p_uss=$(uss_kb "$pet_pid") o_uss=$(uss_kb "$oneko_pid") b_uss=$(uss_kb "$bare_pid")
  p_rss=$(peak_rss_kb "$pet_pid") o_rss=$(peak_rss_kb "$oneko_pid")
  b_rss=$(peak_rss_kb "$bare_pid")
  p_pix=$([[ $surface == window ]] && pixmap_bytes "$pet_pid" || echo "none")

  strace_window "$pet_pid" "$work/pet.strace" &
  local tracer=$!
  strace_window "$oneko_pid" "$work/oneko.strace" &
  local tracer2=$!
  strace_window "$bare_pid" "$work/bare.strace"
  wait "$tracer" "$tracer2" || true
  stop_scenario

  local p o b
  read -r -a p <<<"$(figures "$p_start" "$p_end" "$pet_frames" "$p_uss" "$p_rss" "$work/pet.strace")"
  read -r -a o <<<"$(figures "$o_start" "$o_end" n/a "$o_uss" "$o_rss" "$work/oneko.strace")"
  read -r -a b <<<"$(figures "$b_start" "$b_end" "$bare_frames" "$b_uss" "$b_rss" "$work/bare.strace")"
  row program "CPU ms" "% core" "wakeups/s" "frames/s" "USS MB" "RSS MB" "syscalls/s"
  row "pimsel" "${p[@]}"
  row "oneko" "${o[@]}"
  row "bare loop" "${b[@]}"
  local i pr=() orr=()
  for i in 0 1 2 3 4 5 6; do
    pr+=("$(ratio "${p[i]}" "${b[i]}")")
    orr+=("$(ratio "${o[i]}" "${b[i]}")")
  done
  row "pimsel/bare" "${pr[@]}"
  row "oneko/bare" "${orr[@]}"
  echo "  pimsel/oneko: CPU $(ratio "${p[0]}" "${o[0]}"), wakeups $(ratio "${p[2]}" "${o[2]}")," \
    "USS $(ratio "${p[4]}" "${o[4]}"); X server pixmaps held for the pet: $p_pix bytes"
  local bus_wakeups=$((bus_end - bus_start))
  echo "  the pet's bus thread woke $bus_wakeups times in ${window_seconds} s"
  if [[ $surface == terminal ]]; then
    echo "  (the terminal pet's frames/s are the write calls of its main thread, one per picture)"
  fi

  local excess
  excess=$(awk -v w="${p[2]}" -v f="${p[3]}" 'BEGIN {
    if (f == "n/a") print "n/a"; else printf "%.2f", w - f }')
  if [[ $mode == typing ]]; then
    check "CPU <= ${max_cpu_to_bare}x the bare loop's (${pr[0]}x)" \
      "${p[0]} <= $max_cpu_to_bare * ${b[0]}"
    check "CPU <= ${max_cpu_to_oneko}x oneko's ($(ratio "${p[0]}" "${o[0]}")x)" \
      "${p[0]} <= $max_cpu_to_oneko * ${o[0]}"
    check "wakeups <= frames + ${typing_wakeups_over_frames}/s (${p[2]}/s for ${p[3]} frames/s)" \
      "$excess <= $typing_wakeups_over_frames"
    check "at most ${max_cpu_percent} % of one core (${p[1]} %)" "${p[1]} <= $max_cpu_percent"
    check "at most ${max_rss_mb} MB resident (${p[5]} MB)" "${p[5]} <= $max_rss_mb"
    check "system calls no more than oneko's (${p[6]}/s vs ${o[6]}/s)" "${p[6]} <= ${o[6]}"
  else
    check "wakeups <= frames + ${rest_wakeups_over_frames}/s (${p[2]}/s for ${p[3]} frames/s)" \
      "$excess <= $rest_wakeups_over_frames"
    if [[ -n $busy ]]; then
      check "bus thread woken no more than on the quiet bus ($bus_wakeups vs $quiet_bus_wakeups times)" \
        "$bus_wakeups <= $quiet_bus_wakeups + 1"
    else
      check "fewer system calls than oneko (${p[6]}/s vs ${o[6]}/s)" "${p[6]} < ${o[6]}"
      if [[ $surface == window ]]; then quiet_bus_wakeups=$bus_wakeups; fi
    fi
  fi
}

# The pet in its window for memory_minutes, cycling through every hook signal, taps and a
# partial download; USS and the X server's pixmaps for it after 30 s and at the end.
memory_run() {
  echo
  echo "memory run: window, ${memory_minutes} min cycling through every hook signal, taps and a" \
    "partial download; load average $(load_average)"
  start_others
  start_pet window
  local names=(working done attention question limit type read surf command passed failed
    agents agentsback) i=0 early_uss=n/a early_anon=n/a early_pix=n/a started=$SECONDS
  local end=$((SECONDS + 60 * memory_minutes))
  sleep 3
  local window
  window=$(DISPLAY="$display" "$python" "$stats" window "$pet_pid" 2>/dev/null || echo n/a)
  while ((SECONDS < end)); do
    send_signal "${names[i % ${#names[@]}]}"
    if ((i % 5 == 0)) && [[ $window != n/a ]]; then
      DISPLAY="$display" xdotool mousemove --window "$window" 60 40 click 1 2>/dev/null || true
    fi
    if ((i % 7 == 0)); then
      touch "$work/home/Downloads/film.mkv.part"
    elif ((i % 7 == 3)); then
      rm -f "$work/home/Downloads/film.mkv.part"
    fi
    if [[ $early_uss == n/a ]] && ((SECONDS - started >= 30)); then
      early_uss=$(uss_kb "$pet_pid") early_anon=$(anon_kb "$pet_pid")
      early_pix=$(pixmap_bytes "$pet_pid")
    fi
    sleep 2
    i=$((i + 1))
  done
  all_alive "during the memory run"
  local uss anon files pix bare_uss oneko_uss
  uss=$(uss_kb "$pet_pid") anon=$(anon_kb "$pet_pid") files=$(file_kb "$pet_pid")
  pix=$(pixmap_bytes "$pet_pid")
  bare_uss=$(uss_kb "$bare_pid") oneko_uss=$(uss_kb "$oneko_pid")
  stop_scenario
  awk -v a="$early_uss" -v b="$uss" -v bare="$bare_uss" -v oneko="$oneko_uss" -v s="$i" 'BEGIN {
    printf "  pimsel USS: %.2f MB after 30 s, %.2f MB at the end (%d signals sent);", a / 1024,
      b / 1024, s
    printf " bare loop %.2f MB, oneko %.2f MB; pimsel/bare %.2f\n", bare / 1024, oneko / 1024,
      b / bare }'
  awk -v a="$early_anon" -v b="$anon" -v ua="$early_uss" -v ub="$uss" 'BEGIN {
    printf "  pimsel anonymous memory: %.2f MB after 30 s, %.2f MB at the end; code pages no", a / 1024,
      b / 1024
    printf " other process shared: %.2f MB and %.2f MB\n", (ua - a) / 1024, (ub - b) / 1024 }'
  awk -v f="$files" 'BEGIN { printf "  pimsel pages mapped from files at the end, shared or not: %.2f MB\n", f / 1024 }'
  echo "  X server pixmaps held for the pet: $early_pix bytes after 30 s, $pix bytes at the end"
  check "USS <= ${max_uss_mb} MB after ${memory_minutes} min ($(awk -v b="$uss" \
    'BEGIN { printf "%.2f", b / 1024 }') MB)" "$uss <= $max_uss_mb * 1024"
}

echo "whole process: $pimsel beside the bare loop $bare and $oneko"
echo "CPU (schedstat ns), wakeups (voluntary context switches, all threads), pictures shown and" \
  "USS over ${window_seconds} s; then system calls per second under strace -f -c over" \
  "${strace_seconds} s"
echo "load average at start $(load_average)"
start_xvfb
start_bus session session_bus
start_bus system system_bus
set_pet_env

for name in $scenarios; do
  case $name in
    window-typing) run_scenario window typing ;;
    window-rest) run_scenario window rest ;;
    terminal-typing) run_scenario terminal typing ;;
    terminal-rest) run_scenario terminal rest ;;
    window-busy) run_scenario window rest busy ;;
    memory) memory_run ;;
    *) echo "whole_process_bench: unknown scenario $name" >&2; exit 2 ;;
  esac
done

echo
echo "load average at end $(load_average)"
if ((verdict == 0)); then echo "within budget"; else echo "OVER BUDGET"; fi
exit "$verdict"

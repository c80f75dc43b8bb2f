#!/usr/bin/env bash
# What the running pet costs on its Wayland layer surface, as a whole process, under a headless
# sway of its own (the Wayland row beside whole_process_bench.sh's X11 and terminal ones, which
# compare with oneko, an X11 program that has nothing to set against it here).
#
#   bash bench/wayland_process_bench.sh [PIMSEL]
#
# PIMSEL defaults to build-release/pimsel in the repository. Needs sway, swaymsg, grim,
# setpriv, strace and dbus-daemon. Two scenarios, each with a fresh pet: animating (`pimsel
# --signal type` every 3 s keeps it typing) and at rest. After a warm-up, each measures over
# WINDOW_SECONDS (60) the CPU seconds and share of one core, peak resident memory and
# voluntary context switches (CPU in nanoseconds and switches summed over the threads, from
# /proc/PID/task/*), then system calls per second with `strace -f -c` over
# STRACE_SECONDS (10). Budgets as for the window: while animating at most 0.3 % of one core
# and 20 MB resident; exit 1 when one is missed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
pimsel=$(realpath "${1:-$root/build-release/pimsel}")
window_seconds=${WINDOW_SECONDS:-60}
strace_seconds=${STRACE_SECONDS:-10}
warmup_seconds=${WARMUP_SECONDS:-5}
for tool in strace dbus-daemon; do
  command -v "$tool" >/dev/null || { echo "wayland_process_bench: $tool is missing" >&2; exit 2; }
done
# The headless sway, its runtime folder and the clean-up on exit, as the Wayland tests have them.
# shellcheck source=../tests/integration/wayland_lib.sh
source "$root/tests/integration/wayland_lib.sh"
# shellcheck source=process_bench_lib.sh
source "$root/bench/process_bench_lib.sh"
start_sway

dbus-daemon --session --nofork --print-address=3 3>"$work/bus.address" >/dev/null 2>&1 &
pids+=($!)
wait_for "[[ -s $work/bus.address ]]"
mkdir -p -m 0700 "$work/home" "$work/state"
pet_env=(
  PATH=/usr/bin:/bin HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
  WAYLAND_DISPLAY="$WAYLAND_DISPLAY" DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus.address")"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus" PULSE_SERVER="unix:$work/no-sound"
)

verdict=0
printf '%-22s %8s %8s %12s %12s %12s\n' scenario "CPU s" "% core" "peak RSS MB" syscalls/s \
  "vol. cs/s"
for mode in animating rest; do
  env -i "${pet_env[@]}" "$pimsel" --wayland 2>"$work/pet.err" &
  pet=$!
  pids+=("$pet")
  driver=
  if [[ $mode == animating ]]; then
    (while :; do env -i "${pet_env[@]}" "$pimsel" --signal type || true; sleep 3; done) &
    driver=$!
    pids+=("$driver")
  fi
  sleep "$warmup_seconds"
  kill -0 "$pet" 2>/dev/null || { cat "$work/pet.err" >&2; exit 2; }
  start=$(sample_proc "$pet")
  sleep "$window_seconds"
  end=$(sample_proc "$pet")
  rss=$(awk '/^VmHWM/ { print $2 }' "/proc/$pet/status")
  timeout -s INT "$strace_seconds" strace -f -c -o "$work/strace" -p "$pet" 2>/dev/null || true
  calls=$(awk '$NF == "total" { print $4 }' "$work/strace")
  [[ -n $driver ]] && kill "$driver"
  kill "$pet"
  wait "$pet" 2>/dev/null || true
  read -r cpu percent rss_mb per_second switches < <(awk -v s="$start" -v e="$end" -v rss="$rss" \
    -v calls="${calls:-0}" -v w="$window_seconds" -v st="$strace_seconds" '
    BEGIN { split(s, a, " "); split(e, b, " "); cpu = (b[1] - a[1]) / 1e9
      printf "%.3f %.3f %.1f %.1f %.1f\n", cpu, 100 * cpu / w, rss / 1024, calls / st,
        (b[2] - a[2]) / w }')
  printf '%-22s %8s %8s %12s %12s %12s\n' "wayland, $mode" "$cpu" "$percent" "$rss_mb" \
    "$per_second" "$switches"
  if [[ $mode == animating ]] && ! awk -v p="$percent" -v r="$rss_mb" 'BEGIN { exit !(p <= 0.3 && r <= 20) }'; then
    verdict=1
  fi
done
((verdict == 0)) && echo "PASS: at most 0.3 % of one core and 20 MB while animating" ||
  echo "FAIL: over 0.3 % of one core or 20 MB while animating"
exit "$verdict"

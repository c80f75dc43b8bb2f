# shellcheck shell=bash
# Helpers of the benchmarks that run the whole pet beside other programs; sourced, not run.

wait_for_file() {  # wait_for_file FILE WHAT: up to 10 s for FILE to hold a line
  local i
  for ((i = 0; i < 100; i++)); do
    [[ -s $1 ]] && return 0
    sleep 0.1
  done
  echo "$(basename "$0" .sh): $2 did not start" >&2
  exit 2
}

# A POSIX TZ in which it is now about noon (POSIX offsets count west of Greenwich), so that no
# night clips play.
midday_zone() {
  local offset=$((12 - 10#$(date -u +%H)))
  printf 'PIM%+d' $((-offset))
}

# "cpu_ns wakeups" of one process: CPU nanoseconds and voluntary context switches, each summed
# over its threads.
sample_proc() {
  local pid=$1 cpu=0 switches=0 task
  for task in /proc/"$pid"/task/*; do
    cpu=$((cpu + $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)))
    switches=$((switches + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status" \
      2>/dev/null || echo 0)))
  done
  echo "$cpu $switches"
}

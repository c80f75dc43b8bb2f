#!/usr/bin/env bash
# Two builds of the pet and the bare 12-frames-a-second loop, all pinned to one core, typing in
# their windows on one private Xvfb display: what a change costs or saves, to a few per cent.
#
#   bash bench/one_core_side_by_side.sh [PIMSEL_A [PIMSEL_B]]
#
# PIMSEL_A defaults to build-release/pimsel, PIMSEL_B to PIMSEL_A (then A and B show how far
# two copies of one build differ). Each pet gets its own session and system buses, folders
# and `pimsel --signal type` every 2 s; the pointer is not moved. The programs are started in
# one order (A, B, bare loop), measured ROUNDS times over ROUND_SECONDS (3, 20) after a 15 s
# warm-up, then started afresh in the opposite order and measured again: on this kind of machine
# a program's CPU time depends on where its frames fall against the others' (two identical
# loops measured at once differ by up to 1.7x unpinned, and a loop's place among them lasts), so
# each build is measured from both ends. CPU is the schedstat sum over threads, in ms a round.
# CORE (0) picks the core. Needs Xvfb, dbus-daemon and taskset (util-linux). The figures only
# compare what runs together.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=process_bench_lib.sh
source "$here/bench/process_bench_lib.sh"
pet_a=$(realpath "${1:-$here/build-release/pimsel}")
pet_b=$(realpath "${2:-$pet_a}")
bare=${BARE_LOOP:-$(dirname "$pet_a")/bench/bare_x11_loop}
rounds=${ROUNDS:-3}
round_seconds=${ROUND_SECONDS:-20}
core=${CORE:-0}
for tool in "$pet_a" "$pet_b" "$bare" Xvfb dbus-daemon taskset; do
  command -v "$tool" >/dev/null || {
    echo "one_core_side_by_side: $tool is missing" >&2
    exit 2
  }
done

work=$(mktemp -d /tmp/pimsel-one-core.XXXXXX)
pids=()
cleanup() {
  kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for_file "$work/display" Xvfb
display=":$(head -n 1 "$work/display")"
zone=$(midday_zone)

cpu_ns() {  # CPU nanoseconds of PID, summed over its threads
  local sample
  sample=$(sample_proc "$1")
  echo "${sample%% *}"
}

declare -A env_of  # pet pid -> its environment, for the signals
starts=0
start_pet() {  # start_pet NAME BINARY: sets started
  starts=$((starts + 1))
  local home=$work/$1.$starts
  mkdir -p "$home/home/Downloads" "$home/state"
  mkdir -m 0700 "$home/runtime"
  dbus-daemon --session --nofork --print-address=3 3>"$home/session" >/dev/null 2>&1 &
  pids+=($!)
  dbus-daemon --session --nofork --print-address=3 3>"$home/system" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_file "$home/session" "a bus"
  wait_for_file "$home/system" "a bus"
  local env=(PATH=/usr/bin:/bin HOME="$home/home" XDG_STATE_HOME="$home/state"
    XDG_RUNTIME_DIR="$home/runtime" TZ="$zone"
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$home/session")"
    DBUS_SYSTEM_BUS_ADDRESS="$(head -n 1 "$home/system")" PULSE_SERVER="unix:$home/no-sound")
  env -i "${env[@]}" DISPLAY="$display" taskset -c "$core" "$2" --window 2>"$home/err" &
  started=$!
  pids+=("$started")
  env_of[$started]="$(printf '%q ' "${env[@]}") $(printf '%q' "$2")"
}

measure() {  # measure ORDER...: ORDER names a, b and bare in the order they start
  local name started label=() program=() driver
  for name in "$@"; do
    case $name in
      a) start_pet a "$pet_a" && label+=("A") && program+=("$started") ;;
      b) start_pet b "$pet_b" && label+=("B") && program+=("$started") ;;
      bare)
        DISPLAY="$display" taskset -c "$core" "$bare" &
        program+=($!) label+=("bare loop")
        pids+=($!)
        ;;
    esac
  done
  (while :; do
    for started in "${program[@]}"; do
      if [[ -n ${env_of[$started]:-} ]]; then
        eval "env -i ${env_of[$started]} --signal type" || true
      fi
    done
    sleep 2
  done) &
  driver=$!
  pids+=("$driver")
  sleep 15
  local order
  order=$(printf '%s, ' "${label[@]}")
  echo "started in the order ${order%, }, all on core $core; CPU ms each ${round_seconds} s:"
  local round i start=() end=() line
  declare -gA total
  for ((round = 1; round <= rounds; round++)); do
    for i in "${!program[@]}"; do start[i]=$(cpu_ns "${program[i]}"); done
    sleep "$round_seconds"
    line="  round $round:"
    for i in "${!program[@]}"; do
      end[i]=$(cpu_ns "${program[i]}")
      kill -0 "${program[i]}" 2>/dev/null || {
        echo "one_core_side_by_side: ${label[i]} died" >&2
        exit 2
      }
      line+=$(awk -v l="${label[i]}" -v d=$((end[i] - start[i])) 'BEGIN { printf "  %s %.1f", l, d / 1e6 }')
      total[${label[i]}]=$((${total[${label[i]}]:-0} + end[i] - start[i]))
    done
    echo "$line"
  done
  kill "$driver" "${program[@]}" 2>/dev/null || true
  wait "$driver" "${program[@]}" 2>/dev/null || true
}

echo "one core side by side: A $pet_a, B $pet_b, the bare loop $bare"
measure a b bare
measure bare b a
awk -v a="${total[A]}" -v b="${total[B]}" -v bare="${total[bare loop]}" -v n=$((2 * rounds)) 'BEGIN {
  printf "means a round: A %.1f ms, B %.1f ms, bare loop %.1f ms; A/bare %.2f, B/bare %.2f, B/A %.2f\n",
    a / n / 1e6, b / n / 1e6, bare / n / 1e6, a / bare, b / bare, b / a }'

#!/bin/bash
# What one hook event costs the assistant's tool: the whole `pimsel --hook` process, from
# start to exit, with a real tool event on standard input and the pet listening on a private
# session bus. Beside it, a bare process start (/bin/true) and `pimsel --version` (the start
# of this program without any hook work), so the share of each is plain.
#
#   bench/hook_cost_bench.sh [PIMSEL] [RUNS]
#
# PIMSEL defaults to build/pimsel in the repository, RUNS to 200. No budget: the figure
# decides whether the hooks may run synchronously (only if well under 10 ms per event).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
pimsel=$(realpath "${1:-$here/build/pimsel}")
runs=${2:-200}

if [[ -z ${DBUS_SESSION_BUS_ADDRESS:-} || ${PIMSEL_HOOK_BENCH_INSIDE:-} != 1 ]]; then
  export PIMSEL_HOOK_BENCH_INSIDE=1
  exec dbus-run-session -- "$0" "$pimsel" "$runs"
fi

work=$(mktemp -d)
pet=
cleanup() {
  [[ -n $pet ]] && kill "$pet" 2>/dev/null && wait "$pet" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_STATE_HOME=$work/state
"$pimsel" </dev/null >/dev/null 2>&1 &
pet=$!
sleep 1

/usr/bin/python3 - "$pimsel" "$runs" <<'PY'
import json, resource, statistics, subprocess, sys, time

pimsel, runs = sys.argv[1], int(sys.argv[2])
event = json.dumps({
    "session_id": "9f3c2a1e-7b4d-4e0a-9c55-1d2e3f4a5b6c",
    "transcript_path": "/home/u/.claude/projects/app/9f3c2a1e.jsonl", "cwd": "/home/u/src/app",
    "hook_event_name": "PostToolUse", "tool_name": "Bash",
    "tool_input": {"command": "make test"}, "tool_use_id": "toolu_01ABC",
    "tool_response": {"stdout": "ok", "stderr": "", "interrupted": False}}).encode()


def measure(argv, data):
    for _ in range(10):
        subprocess.run(argv, input=data, stdout=subprocess.DEVNULL)
    walls = []
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(argv, input=data, stdout=subprocess.DEVNULL)
        walls.append(time.perf_counter() - start)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    walls.sort()
    cpu = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) / runs
    print("%-16s median %7.2f ms, p90 %7.2f ms elapsed; CPU %6.2f ms per run (%d runs)"
          % (" ".join(argv[1:]) or argv[0], 1000 * statistics.median(walls),
             1000 * walls[int(0.9 * runs)], 1000 * cpu, runs))


measure(["/bin/true"], b"")
measure([pimsel, "--version"], b"")
measure([pimsel, "--hook"], event)
PY

#!/usr/bin/env bash
# What one `pimsel --statusline` call costs the assistant's tool, which runs it on every redraw
# of its status line, several times a second.
#
#   bash bench/statusline_cost_bench.sh [PIMSEL] [CALLS]
#
# PIMSEL defaults to build-release/pimsel, CALLS to 300. Each call gets the same realistic
# update on standard input, with HOME in a temporary folder, first alone and then chained to a
# user command (`cat >/dev/null; echo mine`). Two floors are started the same way: `/bin/true`,
# what any process costs, and `pimsel --version`, what starting this program costs before it
# does anything (loading its shared libraries). Printed per call: median CPU time (user +
# system, the figure a loaded machine does not distort) and median and 95th percentile wall
# time; and how many times the limits file was written (once: the values never change).
# Budget (exit 1 when missed): the status line's own work, its median CPU time above
# `pimsel --version`, at most 5 ms, and a single write of the limits file.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
pimsel=$(realpath "${1:-$here/build-release/pimsel}")
calls=${2:-300}
work=$(mktemp -d /tmp/pimsel-statusline-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

HOME="$work/home" python3 - "$pimsel" "$calls" <<'PY'
import os, resource, statistics, subprocess, sys, time

pimsel, calls = sys.argv[1], int(sys.argv[2])
update = (b'{"session_id":"abc","model":{"id":"claude-opus","display_name":"Opus"},'
          b'"workspace":{"current_dir":"/tmp"},"cost":{"total_cost_usd":0.01},'
          b'"rate_limits":{"five_hour":{"used_percentage":42.5,"resets_at":1767225600},'
          b'"seven_day":{"used_percentage":91.5,"resets_at":"2026-01-07T10:00:00+01:00"}}}\n')
limits = os.path.join(os.environ["HOME"], ".claude", "pimsel-limits.json")

def cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime

def measure(name, command):
    walls, cpus, inodes = [], [], set()
    for _ in range(calls):
        start, startCpu = time.perf_counter(), cpu()
        subprocess.run(command, input=update, stdout=subprocess.DEVNULL, check=True)
        walls.append(time.perf_counter() - start)
        cpus.append(cpu() - startCpu)
        if os.path.exists(limits):
            inodes.add(os.stat(limits).st_ino)
    walls.sort()
    median = statistics.median(cpus) * 1000
    print(f"{name:24} CPU median {median:6.2f} ms; wall median "
          f"{statistics.median(walls) * 1000:6.2f} ms, p95 {walls[int(len(walls) * 0.95)] * 1000:6.2f} ms")
    return median, len(inodes)

print(f"{calls} calls each")
measure("/bin/true", ["/bin/true"])
start, _ = measure("pimsel --version", [pimsel, "--version"])
alone, writes = measure("pimsel --statusline", [pimsel, "--statusline"])
measure("  chained", [pimsel, "--statusline", "cat >/dev/null; echo mine"])
print(f"limits file written {writes} time(s)")
ok = alone - start <= 5 and writes == 1
print("budget:", "met" if ok else "MISSED",
      f"(own work {alone - start:.2f} ms CPU, at most 5 ms; one write)")
sys.exit(0 if ok else 1)
PY

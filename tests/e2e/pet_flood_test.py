#!/usr/bin/python3
"""A flood of hook signals against the pet as a user runs it: 10 000 signals in 10 s, every
name the pet knows and names it does not. The pet must not crash, must keep animating while
the flood lasts, must answer a signal once it is over, and its memory must come back to where
it was before.

usage: pet_flood_test.py PIMSEL SIGNAL_FLOOD [--sanitized]

With --sanitized (a pet built with AddressSanitizer) resident memory says nothing: freed
memory waits in the sanitizer's quarantine. LeakSanitizer checks instead, when the pet exits,
and a leak makes its exit status nonzero.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pet_session import Failure, PetSession, fail  # noqa: E402

PIMSEL, SIGNAL_FLOOD = sys.argv[1], sys.argv[2]
SANITIZED = sys.argv[3:] == ["--sanitized"]
COUNT, SECONDS = 10_000, 10
# Memory the pet may keep after the flood: what the allocator holds on to, not what the
# flood left behind. A queue or cache that kept a trace of each signal would pass this.
RSS_SLACK_KB = 2048


def settled_rss(pet, seconds):
    """The pet's resident memory after `seconds`, as the lowest of a few readings."""
    readings = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        readings.append(pet.rss_kb())
        time.sleep(0.25)
    return min(r for r in readings if r is not None)


def main():
    with PetSession(PIMSEL) as pet:
        deadline = time.monotonic() + 5
        while pet.decode() is None:
            if time.monotonic() > deadline:
                raise Failure("no picture within 5 s: " + pet.stderr().strip())
            time.sleep(0.05)
        # Typing, the clip every work signal leads back to, is the pet's everyday state;
        # the baseline is taken there so the flood is the only difference afterwards.
        if pet.signal("type") != 0:
            raise Failure("the first signal was not sent")
        if not pet.is_animating(3):
            raise Failure("the pet does not animate before the flood")
        baseline = settled_rss(pet, 3)
        said_before = pet.stderr()  # the missing sound server and system bus of this session

        flood = subprocess.Popen([SIGNAL_FLOOD, str(COUNT), str(SECONDS)], env=pet.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        frozen_for = 0.0
        while flood.poll() is None:
            if not pet.alive():
                raise Failure("the pet died during the flood: " + pet.stderr().strip())
            if pet.is_animating(2):
                frozen_for = 0.0
            else:
                frozen_for += 2
                if frozen_for >= 4:
                    raise Failure("the picture stood still for 4 s during the flood")
        out, err = flood.communicate()
        if flood.returncode != 0:
            raise Failure("the flood was not sent: " + err.strip())
        peak = pet.hwm_kb()

        if not pet.alive():
            raise Failure("the pet died after the flood: " + pet.stderr().strip())
        # The last flood signals may leave it doing anything; a fresh one must still be
        # taken, and typing must animate again.
        if pet.signal("type") != 0 or not pet.is_animating(3):
            raise Failure("the pet does not answer a signal after the flood")
        after = settled_rss(pet, 5)
        if not SANITIZED and after > baseline + RSS_SLACK_KB:
            raise Failure("resident memory %d kB after the flood, %d kB before" %
                          (after, baseline))
        if pet.stderr() != said_before:
            raise Failure("the flood made the pet complain: " + pet.stderr()[len(said_before):])
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %s after SIGTERM" % status)
        print("pet flood: %s; resident %d kB before, %d kB after, peak %d kB" %
              (out.strip(), baseline, after, peak))


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        fail(str(failure))

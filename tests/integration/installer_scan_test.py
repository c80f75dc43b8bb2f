#!/usr/bin/env python3
"""The installer scan between two listings of every process: a package tool started since the
last scan is found from the ids handed out meanwhile, its end is noticed at once, and a burst
of more processes than are worth looking at one by one makes the scan list them all again.
    installer_scan_test.py PATH/TO/installer_scan_driver"""

import os
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


class Driver:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)

    def scan(self):
        self.process.stdin.write("scan\n")
        self.process.stdin.flush()
        answer, listings = self.process.stdout.readline().split()
        return answer, int(listings)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


def fake_apt(folder):
    """A stand-in `apt install hello`: a script named apt, which its process is named after."""
    path = os.path.join(folder, "apt")
    with open(path, "w") as script:
        script.write("#!/usr/bin/python3\nimport time\ntime.sleep(60)\n")
    os.chmod(path, 0o755)
    process = subprocess.Popen([path, "install", "hello"])
    # The kernel renames a process early in starting a program, and sets its command line
    # later: a look in between finds apt doing nothing (the scan looks again next time).
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/comm" % process.pid) as comm, \
                    open("/proc/%d/cmdline" % process.pid, "rb") as cmdline:
                if comm.read().strip() == "apt" and cmdline.read().endswith(b"install\0hello\0"):
                    return process
        except FileNotFoundError:
            pass
        time.sleep(0.01)
    process.kill()
    fail("the stand-in apt did not start")


def main():
    driver = Driver(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        try:
            answer, listings = driver.scan()
            if (answer, listings) != ("no", 1):
                fail("first scan: %s after %d listings" % (answer, listings))
            apt = fake_apt(folder)
            answer, quiet_listings = driver.scan()
            if answer != "yes":
                fail("apt started since the last scan was not found")
            apt.kill()
            apt.wait()
            answer, _ = driver.scan()
            if answer != "no":
                fail("apt's end was not noticed")
            # A burst of short-lived processes, then apt: too many ids to look at one by one.
            for _ in range(60):
                subprocess.run(["true"], check=True)
            apt = fake_apt(folder)
            answer, burst_listings = driver.scan()
            apt.kill()
            apt.wait()
            if answer != "yes":
                fail("apt started after a burst of processes was not found")
            if burst_listings == listings:
                fail("more than 48 new ids did not make the scan list every process")
            answer, _ = driver.scan()
            if answer != "no":
                fail("apt's end after the burst was not noticed")
        finally:
            driver.close()
    print("found apt from the new ids (%d listings so far), and after a burst (%d listings)"
          % (quiet_listings, burst_listings))


if __name__ == "__main__":
    main()

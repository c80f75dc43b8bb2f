#!/usr/bin/python3
"""The pet as a user runs it in a terminal: build/pimsel --terminal in tmux on a private
session bus. Hook signals sent with `pimsel --signal` change what it shows, and a click on
the pet ends an alert. What the terminal shows is decoded back to pixels and recognised
among the frames of the clips it should be playing.

usage: pet_in_terminal_test.py PIMSEL FRAME_DUMP
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

COLS, ROWS = 34, 23
PIMSEL, FRAME_DUMP = sys.argv[1], sys.argv[2]
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def midday_zone():
    """A POSIX TZ in which it is now about noon: no nightcap, whatever the hour here."""
    offset = 12 - time.gmtime().tm_hour  # local = UTC + offset
    return "PIM%+d" % -offset  # POSIX TZ signs run the other way


def load_frames(names):
    out = subprocess.run([FRAME_DUMP, *names], check=True, capture_output=True, text=True)
    frames = {}
    for line in out.stdout.splitlines():
        name, _, hex_pixels = line.split()
        frames.setdefault(name, set()).add(hex_pixels)
    return frames


def decode(capture):
    """tmux capture-pane -e output → 34 × 23 pixels as RRGGBB hex (None when unreadable)."""
    pixels = [["000000"] * COLS for _ in range(ROWS + 1)]
    lines = capture.split("\n")
    for row in range(12):
        if row >= len(lines):
            return None
        fg = bg = "000000"
        col = 0
        line = lines[row]
        pos = 0
        while pos < len(line) and col < COLS:
            match = SGR.match(line, pos)
            if match:
                params = [int(p) if p else 0 for p in match.group(1).split(";")]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                        rgb = "%02x%02x%02x" % tuple(params[i + 2:i + 5])
                        if p == 38:
                            fg = rgb
                        else:
                            bg = rgb
                        i += 5
                        continue
                    if p == 0:
                        fg = bg = "000000"
                    elif p == 39:
                        fg = "000000"
                    elif p == 49:
                        bg = "000000"
                    i += 1
                pos = match.end()
                continue
            char = line[pos]
            pos += 1
            if char == "\u2580":
                pixels[2 * row][col], pixels[2 * row + 1][col] = fg, bg
            elif char == "\u2584":
                pixels[2 * row][col], pixels[2 * row + 1][col] = bg, fg
            elif char == " ":
                pixels[2 * row][col] = pixels[2 * row + 1][col] = bg
            else:
                return None
            col += 1
    return "".join("".join(r) for r in pixels[:ROWS])


class Pet:
    def __init__(self, work, env):
        self.socket = "pimsel-e2e-%d" % os.getpid()
        self.env = env
        command = "exec %s --terminal 2>%s/stderr" % (PIMSEL, work)
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-s",
                        "pet", "-x", "40", "-y", "14", command], check=True, env=env)

    def picture(self):
        out = subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-e", "-p", "-t", "pet"],
                             capture_output=True, text=True, env=self.env)
        return decode(out.stdout) if out.returncode == 0 else None

    def wait_for(self, frames, what, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.picture() in frames:
                return
            time.sleep(0.02)
        fail("%s did not show within %.1f s" % (what, seconds))

    def stays_off(self, frames, what, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.picture() in frames:
                fail("%s came back" % what)
            time.sleep(0.05)

    def click(self, col, row):
        for final in "Mm":
            subprocess.run(["tmux", "-L", self.socket, "send-keys", "-t", "pet", "-l",
                            "\x1b[<0;%d;%d%s" % (col, row, final)], check=True, env=self.env)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], env=self.env,
                       capture_output=True)


def main():
    work = tempfile.mkdtemp(prefix="pimsel-e2e-")
    daemons, pet = [], None
    try:
        env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX"):
            env.pop(key, None)
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        env.update(TZ=midday_zone(), HOME=work, XDG_RUNTIME_DIR=runtime,
                   XDG_STATE_HOME=os.path.join(work, "state"), TERM="xterm-256color")
        env["PULSE_SERVER"] = "unix:" + os.path.join(work, "no-sound-server")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                               env=env)
        daemons.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-system-bus")

        frames = load_frames(["restImage", "wave", "laptopOut", "typingChunk", "laptopAway",
                              "alert"])
        send = lambda name: subprocess.run([PIMSEL, "--signal", name], check=True, env=env)

        pet = Pet(work, env)
        pet.wait_for(frames["wave"] | frames["restImage"], "the opening wave", 5)
        pet.wait_for(frames["restImage"], "the resting pet", 5)

        send("type")
        pet.wait_for(frames["laptopOut"], "the laptop coming out", 2)
        pet.wait_for(frames["typingChunk"], "the typing loop", 3)
        time.sleep(3.5)  # a whole typing chunk later it is still typing
        pet.wait_for(frames["typingChunk"], "typing on", 0.5)

        send("done")
        pet.wait_for(frames["laptopAway"], "the laptop put away", 2)

        send("attention")
        pet.wait_for(frames["alert"], "the alert", 4)
        pet.click(10, 8)  # on the pet's body; a single tap acts 0.3 s later
        deadline = time.monotonic() + 2
        while pet.picture() in frames["alert"] and time.monotonic() < deadline:
            time.sleep(0.02)
        if pet.picture() in frames["alert"]:
            fail("a click did not end the alert")
        pet.stays_off(frames["alert"] - frames["restImage"], "the alert", 1.5)
        print("pet in terminal: ok")
    finally:
        if pet:
            pet.close()
        for daemon in daemons:
            daemon.send_signal(signal.SIGTERM)
            daemon.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

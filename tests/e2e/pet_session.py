"""The real pet in a terminal on a private session bus, for end-to-end tests.

    with PetSession(pimsel) as pet:
        pet.wait_for(frames["restImage"], "the resting pet", 5)
        assert pet.signal("type") == 0
        assert pet.is_animating(1.0)

Each session has its own temp folder (HOME, XDG_STATE_HOME, XDG_CONFIG_HOME and
XDG_RUNTIME_DIR inside it), its own dbus-daemon listening at $XDG_RUNTIME_DIR/bus (so a bus
started again after kill_bus() is found at the same place), and its own tmux server running
`pimsel --terminal` with standard error to a file. It is always midday, so no nightcap. Every
process and the temp folder are gone when the block ends, also when a check failed.

With run_as=(uid, gid) the bus, the pet and `pimsel --signal` run as that user (through
setpriv), and the temp folder belongs to it: root ignores mode bits, so a test of a read-only
folder needs someone else.

Python 3 standard library only; the tests run /usr/bin/python3.
"""

import os
import re
import shutil
import signal as _signal
import subprocess
import sys
import tempfile
import time

COLS, ROWS = 34, 23
SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Failure(Exception):
    """A check of the running pet did not hold."""



# Waits for something the pet must show are liveness bounds. Slow builds (sanitizers) and
# busy machines stretch them by this factor; a bound that asserts a behaviour's own timing
# is not a wait and does not use it.
PATIENCE = float(os.environ.get("PIMSEL_TEST_PATIENCE", "1"))

def fail(message):
    """Ends a test script with one line on standard error and exit status 1."""
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def midday_zone():
    """A POSIX TZ in which it is now about noon: no nightcap, whatever the hour here."""
    offset = 12 - time.gmtime().tm_hour  # local = UTC + offset
    return "PIM%+d" % -offset  # POSIX TZ signs run the other way


def load_frames(frame_dump, names):
    """{clip name: set of its frames as decode() returns them}, from the frame_dump tool."""
    out = subprocess.run([frame_dump, *names], check=True, capture_output=True, text=True)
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


def _proc_status_kb(pid, field):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class PetSession:
    def __init__(self, pimsel, home=None, extra_env=None, run_as=None, cols=40, rows=14,
                 bus_config=None):
        """pimsel: the program. home: a folder to use as HOME instead of one in the temp
        folder. extra_env: set (or, with value None, removed) after the defaults.
        run_as: (uid, gid) to run the bus, the pet and its signals as. bus_config: a
        dbus-daemon configuration instead of the standard session one (which can start
        services on demand); its listening address is replaced by $XDG_RUNTIME_DIR/bus."""
        self.pimsel = os.path.abspath(pimsel)
        self.run_as = run_as
        self.cols, self.rows = cols, rows
        self.bus_config = bus_config
        self.work = tempfile.mkdtemp(prefix="pimsel-e2e-")
        self.runtime = os.path.join(self.work, "runtime")
        self.stderr_path = os.path.join(self.work, "stderr")
        self.status_path = os.path.join(self.work, "exit-status")
        self.socket = "pimsel-e2e-%d-%s" % (os.getpid(), os.path.basename(self.work))
        self.bus_path = os.path.join(self.runtime, "bus")
        self.bus_address = "unix:path=" + self.bus_path
        self.bus_address_file = os.path.join(self.work, "bus-address")
        self._bus = None
        self._pid = None
        self._listening_checked = False
        self._tmux_started = False
        self._tmux_server = None

        env = dict(os.environ)
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "TMUX_PANE"):
            env.pop(key, None)
        env.update(TZ=midday_zone(), HOME=home or os.path.join(self.work, "home"),
                   XDG_RUNTIME_DIR=self.runtime,
                   XDG_STATE_HOME=os.path.join(self.work, "state"),
                   XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   TERM="xterm-256color", DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(self.work,
                                                                       "no-system-bus"),
                   PULSE_SERVER="unix:" + os.path.join(self.work, "no-sound-server"))
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        self.env = env
        self.home = env["HOME"]
        self.state_home = env["XDG_STATE_HOME"]
        self.config_home = env["XDG_CONFIG_HOME"]
        self.log_path = os.path.join(self.state_home, "pimsel", "Pimsel.log")

        os.mkdir(self.runtime, 0o700)
        for folder in (os.path.join(self.work, "home"), self.state_home, self.config_home):
            os.makedirs(folder, exist_ok=True)
        if run_as:
            for folder in (self.work, self.runtime, os.path.join(self.work, "home"),
                           self.state_home, self.config_home):
                os.chown(folder, *run_as)

    # Processes.

    def _as_user(self, argv):
        if not self.run_as:
            return list(argv)
        uid, gid = self.run_as
        return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", *argv]

    def start_bus(self):
        """Starts a session bus at $XDG_RUNTIME_DIR/bus, where the pet looks for it."""
        if self._bus and self._bus.poll() is None:
            raise Failure("the session bus is already running")
        try:
            os.unlink(self.bus_path)  # a killed daemon leaves its socket behind
        except FileNotFoundError:
            pass
        self._bus = subprocess.Popen(
            self._as_user(["dbus-daemon",
                           "--config-file=" + self.bus_config if self.bus_config else "--session",
                           "--nofork", "--print-address=1", "--address=" + self.bus_address]),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self.env)
        address = self._bus.stdout.readline().strip()
        if not address:
            raise Failure("dbus-daemon did not start")
        with open(self.bus_address_file, "w") as out:
            out.write(address + "\n")
        return address

    def kill_bus(self, how=_signal.SIGKILL):
        """Ends the session bus, by default as a crash does."""
        if self._bus and self._bus.poll() is None:
            self._bus.send_signal(how)
            self._bus.wait()

    def _tmux(self, *args, check=False):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, env=self.env, check=check)

    def start(self, args=("--terminal",), then=None):
        """Starts the pet (the bus first, if it is not running); returns its process id.
        `then`: a shell command run in the pane after the pet has ended."""
        if not (self._bus and self._bus.poll() is None):
            self.start_bus()
        argv = " ".join(_quote(a) for a in self._as_user([self.pimsel, *args]))
        # tmux does not always reap a pane's process or keep its status, so a shell waits for
        # the pet and writes down how it ended.
        command = "%s 2>>%s; echo $? >%s" % (argv, _quote(self.stderr_path),
                                             _quote(self.status_path))
        if then:
            command += "; " + then
        self._tmux("new-session", "-d", "-s", "pet", "-x", str(self.cols), "-y", str(self.rows),
                   "sh", "-c", command, check=True)
        self._tmux_started = True
        self._listening_checked = False
        out = self._tmux("display-message", "-p", "-t", "pet", "#{pid} #{pane_pid}")
        if out.returncode != 0:
            raise Failure("the pet ended at once (status %s): %s"
                          % (self.exit_status(1.0), self.stderr().strip()))
        self._tmux_server, shell = (int(field) for field in out.stdout.split())
        deadline = time.monotonic() + 5
        while self._pid is None:
            try:
                with open("/proc/%d/task/%d/children" % (shell, shell)) as children:
                    found = children.read().split()
            except OSError:
                found = []
            if found:
                self._pid = int(found[0])
            elif self.exit_status() is not None or time.monotonic() > deadline:
                raise Failure("the pet did not start (status %s): %s"
                              % (self.exit_status(), self.stderr().strip()))
            else:
                time.sleep(0.005)
        return self._pid

    @property
    def pid(self):
        return self._pid

    def alive(self):
        if self._pid is None:
            return False
        try:
            with open("/proc/%d/stat" % self._pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
        except OSError:
            return False

    def exit_status(self, wait_s=0.0):
        """How the pet ended, as a shell tells it (128 + N: ended by signal N); None while
        it runs, after waiting up to `wait_s` for it to end."""
        deadline = time.monotonic() + wait_s
        while True:
            try:
                with open(self.status_path) as status:
                    text = status.read().strip()
                if text:
                    return int(text)
            except FileNotFoundError:
                pass
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.02)

    def stop(self, how=_signal.SIGTERM, within_s=5.0):
        """Asks the pet to end and returns its exit status (see exit_status); kills it and
        raises Failure when it does not end in time."""
        if self._pid is None:
            raise Failure("the pet was never started")
        if self.alive():
            os.kill(self._pid, how)
        status = self.exit_status(within_s)
        if status is not None:
            return status
        if self.alive():
            os.kill(self._pid, _signal.SIGKILL)
        raise Failure("the pet did not end within %.1f s of signal %d" % (within_s, how))

    def wait_listening(self, within_s=10.0):
        """Waits, once per start, until the pet's hook signals are subscribed on its bus.
        The pet shows its first frame before its bus connection is made, and a signal sent
        before its match rule reaches the bus is not delivered to it. Gives up quietly (the
        bus may be down on purpose), so a test then sees what the pet does without it."""
        if self._listening_checked:
            return
        self._listening_checked = True
        deadline = time.monotonic() + within_s
        while time.monotonic() < deadline:
            rules = subprocess.run(
                self._as_user(["dbus-send", "--bus=" + self.bus_address, "--print-reply",
                               "--reply-timeout=1000", "--dest=org.freedesktop.DBus",
                               "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.Debug.Stats.GetAllMatchRules"]),
                env=self.env, capture_output=True, text=True, timeout=5)
            if rules.returncode != 0 or "interface='com.pimsel'" in rules.stdout:
                return
            time.sleep(0.02)

    def signal(self, name, timeout_s=10):
        """Runs `pimsel --signal NAME`; returns its exit status."""
        self.wait_listening()
        return subprocess.run(self._as_user([self.pimsel, "--signal", name]), env=self.env,
                              capture_output=True, timeout=timeout_s).returncode

    def close(self):
        if self._tmux_started:
            if self.alive():
                os.kill(self._pid, _signal.SIGKILL)
            # The waiting shell writes into the temp folder, so it goes first.
            self.exit_status(2.0)
            self._tmux("kill-server")
            _wait_gone(self._tmux_server, 5.0)
            self._tmux_started = False
        if self._bus:
            if self._bus.poll() is None:
                self._bus.kill()
            self._bus.wait()
            self._bus.stdout.close()
        # Undo what a test may have done to keep the pet out (read-only folders).
        for root, dirs, _ in os.walk(self.work):
            for name in dirs:
                try:
                    path = os.path.join(root, name)
                    if not os.path.islink(path):
                        os.chmod(path, 0o700)
                except OSError:
                    pass
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # What the pet shows and says.

    def pane(self, fmt):
        """A tmux format expanded for the pet's pane (None when tmux cannot tell)."""
        out = self._tmux("display-message", "-p", "-t", "pet", fmt)
        return out.stdout.strip() if out.returncode == 0 else None

    def capture(self):
        """The pane as tmux shows it, with colours (None when tmux cannot tell)."""
        out = self._tmux("capture-pane", "-e", "-p", "-t", "pet")
        return out.stdout if out.returncode == 0 else None

    def decode(self):
        """The picture as 34 × 23 pixels in RRGGBB hex (None when the pane is no pet)."""
        capture = self.capture()
        return decode(capture) if capture is not None else None

    def wait_for(self, frames, what, seconds):
        """Raises Failure unless one of `frames` shows within `seconds`; returns the time."""
        seconds *= PATIENCE
        start = time.monotonic()
        last_picture, last_change, changes = None, start, 0
        while time.monotonic() - start < seconds:
            picture = self.decode()
            if picture in frames:
                return time.monotonic() - start
            if picture != last_picture:
                last_picture, last_change, changes = picture, time.monotonic(), changes + 1
            if not self.alive():
                raise Failure("the pet ended (status %s) before %s showed; it said: %s"
                              % (self.exit_status(1.0), what, self.stderr().strip()))
            time.sleep(0.02)
        # Enough to tell a frozen pet from a slow story when this fails on a machine far away.
        raise Failure("%s did not show within %.1f s (the picture changed %d times, last "
                      "%.1f s before the end; the pet said: %r)"
                      % (what, seconds, changes, time.monotonic() - last_change,
                         self.stderr().strip()[-300:]))

    def stays_off(self, frames, what, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.decode() in frames:
                raise Failure("%s came back" % what)
            time.sleep(0.05)

    def is_animating(self, within_s):
        """Whether the picture changes within `within_s` seconds (and is a picture)."""
        first = self.decode()
        if first is None:
            return False
        deadline = time.monotonic() + within_s
        while time.monotonic() < deadline:
            time.sleep(0.02)
            now = self.decode()
            if now is not None and now != first:
                return True
        return False

    def click(self, col, row):
        """A left click (press and release) at 1-based terminal cell (col, row)."""
        for final in "Mm":
            self._tmux("send-keys", "-t", "pet", "-l", "\x1b[<0;%d;%d%s" % (col, row, final),
                       check=True)

    def rss_kb(self):
        return _proc_status_kb(self._pid, "VmRSS") if self._pid else None

    def hwm_kb(self):
        """The most resident memory the pet has had."""
        return _proc_status_kb(self._pid, "VmHWM") if self._pid else None

    def stderr(self):
        try:
            with open(self.stderr_path, errors="replace") as err:
                return err.read()
        except FileNotFoundError:
            return ""

    def log(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""


def _wait_gone(pid, seconds):
    """Waits until process `pid` (not our child) has ended."""
    deadline = time.monotonic() + seconds
    while pid and time.monotonic() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                    return
        except OSError:
            return
        time.sleep(0.01)


def _quote(word):
    return "'" + word.replace("'", "'\\''") + "'"

#!/usr/bin/python3
"""The whole pet, in a terminal on a private session bus, while the world around it breaks:
the session bus dies and comes back, the accessibility bus vanishes or stops answering, the
log folder is read-only, and every file the limits and birthday readers look at is a FIFO, a
device, a 200 MB file or binary junk. In each the pet keeps animating, answers hook signals,
changes nothing it reads and writes nothing but its log.

usage: pet_faults_test.py PIMSEL FRAME_DUMP SCENARIO
SCENARIO: session-bus | a11y-bus | a11y-bus-stopped | read-only-log | files-fifo | files-device |
          files-huge | files-junk | x-killed | x-stopped | memory-notes | hung-session-bus |
          hung-system-bus | sighup | sigquit | term-dumb | downloads-overflow | agents-flood
agents-flood takes the signal_flood tool from $PIMSEL_SIGNAL_FLOOD.
Exit status 77 means the scenario cannot run here (said on standard error).
"""

import ctypes
import hashlib
import os
import pty
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from pet_session import Failure, PetSession, fail, load_frames  # noqa: E402

FAKES = os.path.join(HERE, "..", "integration", "fakes")
SKIP = 77
NOBODY = (65534, 65534)
FIRST_FRAME_S = 2.0  # a pet that blocks on a file shows nothing at all
RESIDENT_BOUND_KB = 64 * 1024  # about four times what the pet needs; far below 200 MB
LONGEST_STILL_S = 1.0  # the typing loop never holds one picture this long


class Skip(Exception):
    pass


def wait_until(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise Failure("%s: not within %.1f s" % (what, seconds))


def repeated_lines(text):
    """Lines said more than once: one cause, one line."""
    lines = [line for line in text.splitlines() if line]
    return sorted({line for line in lines if lines.count(line) > 1})


def first_frame(pet, frames, started):
    """Seconds from `started` until the opening wave or the resting pet shows."""
    pet.wait_for(frames["wave"] | frames["restImage"], "the first frame", 10)
    return time.monotonic() - started


def start_typing(pet, frames, within_s=3):
    if pet.signal("type") != 0:
        raise Failure("pimsel --signal type failed")
    pet.wait_for(frames["typingChunk"], "typing after a type signal", within_s)


def longest_still(pet, seconds):
    """The longest time within `seconds` that the picture did not change."""
    last_picture, last_change, longest = pet.decode(), time.monotonic(), 0.0
    end = last_change + seconds
    while time.monotonic() < end:
        picture = pet.decode()
        now = time.monotonic()
        if picture != last_picture:
            longest = max(longest, now - last_change)
            last_picture, last_change = picture, now
        time.sleep(0.01)
    return max(longest, time.monotonic() - last_change)


class FolderWatch:
    """Every open, read and change of the files in a set of folders, from inotify."""

    OPEN, ACCESS, CHANGES = 0x20, 0x01, 0x02 | 0x04 | 0x08 | 0x40 | 0x80 | 0x100 | 0x200
    EVERYTHING = 0x0FFF

    def __init__(self, root, ignored=()):
        self.libc = ctypes.CDLL(None, use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0:
            raise Skip("inotify is not available")
        self.folders = {}
        self.ignored = set(ignored)
        for folder, _, _ in os.walk(root):
            wd = self.libc.inotify_add_watch(self.fd, folder.encode(), self.EVERYTHING)
            if wd >= 0:
                self.folders[wd] = folder
        self.events = []

    def collect(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.events
            i = 0
            while i < len(data):
                wd, mask, _, length = struct.unpack_from("iIII", data, i)
                name = data[i + 16:i + 16 + length].rstrip(b"\0").decode(errors="replace")
                folder = self.folders.get(wd, "?")
                path = os.path.join(folder, name) if name else folder
                if path not in self.ignored:
                    self.events.append((path, mask))
                i += 16 + length

    def paths_with(self, mask):
        return {path for path, got in self.collect() if got & mask}

    def close(self):
        os.close(self.fd)


def fingerprint(path):
    """What a reader must leave alone: kind, device, inode, size, blocks, times, mode and
    contents. Any write moves the change time, so of a big file the first 8 MiB will do."""
    info = os.lstat(path)
    digest = None
    if stat.S_ISREG(info.st_mode):
        with open(path, "rb") as data:
            digest = hashlib.sha256(data.read(8 << 20)).hexdigest()
    return (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_ino, info.st_rdev,
            info.st_size, info.st_blocks, info.st_mtime_ns, info.st_ctime_ns, digest)


def writes_outside_log(pet, watch):
    """Paths the pet created, changed or removed, other than its log and its log's folder."""
    log_folder = os.path.dirname(pet.log_path)
    return sorted(path for path in watch.paths_with(FolderWatch.CHANGES)
                  if path != log_folder and not path.startswith(log_folder + os.sep))


def session_noise(pet):
    """The session bus's own folder and socket, which only dbus-daemon writes, and the session
    lock, which keeps a second pet out."""
    return {pet.bus_path, os.path.join(pet.runtime, "dbus-1"),
            os.path.join(pet.runtime, "pimsel.lock")}


# The session bus dies while the pet types, and a new one starts at the same address.
def session_bus(pimsel, frames):
    with PetSession(pimsel) as pet:
        pet.wait_for(frames["restImage"], "the resting pet", 8)
        start_typing(pet, frames)
        said_before = pet.stderr()
        pet.kill_bus()
        if pet.signal("attention") == 0:
            raise Failure("a signal was sent with the bus gone: the test bus is not the pet's")
        # The pet looks for a lost bus every 15 s; it must animate throughout and say so once.
        end = time.monotonic() + 17
        while time.monotonic() < end:
            if not pet.alive():
                raise Failure("the pet ended when the bus went: " + pet.stderr().strip())
            still = longest_still(pet, 2.0)
            if still > LONGEST_STILL_S:
                raise Failure("the picture stood still for %.1f s with the bus gone" % still)
        said = pet.stderr()[len(said_before):]
        lost = [line for line in said.splitlines() if "hook signals unavailable" in line]
        if len(lost) != 1:
            raise Failure("the lost bus was reported %d times: %r" % (len(lost), said))

        pet.start_bus()
        back = time.monotonic()

        def alert_shows():
            pet.signal("attention")
            try:
                pet.wait_for(frames["alert"], "the alert", 1.0)
                return True
            except Failure:
                return pet.alive() is False
        wait_until(alert_shows, 20, "hook signals on the new bus")
        if not pet.alive():
            raise Failure("the pet ended after the bus came back: " + pet.stderr().strip())
        took = time.monotonic() - back
        repeats = repeated_lines(pet.stderr())
        if repeats:
            raise Failure("said more than once: %r" % repeats)

        # The pet claims its name on the new bus, so a second start and --quit find it there.
        def name_owned():
            return subprocess.run(["dbus-send", "--session", "--print-reply",
                                   "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus.NameHasOwner", "string:com.pimsel"],
                                  env=pet.env, capture_output=True, text=True
                                  ).stdout.strip().endswith("true")
        wait_until(name_owned, 20, "the pet's name on the new bus")
        quit = subprocess.run([pimsel, "--quit"], env=pet.env, capture_output=True, text=True,
                              timeout=15)
        if quit.returncode != 0:
            raise Failure("--quit exited %d: %s" % (quit.returncode, quit.stderr.strip()))
        status = pet.exit_status(5.0)
        if status != 0:
            raise Failure("the pet ended with status %s after --quit" % status)
        return ("lost-bus line once, animating throughout, signals back %.1f s after the bus, "
                "its name claimed again" % took)


# The accessibility bus answers at start and is gone, or stopped and never answering, when a
# double tap asks for dictation.
def a11y_bus(pimsel, frames, how):
    # This bus starts nothing on demand: the pet asking to switch accessibility on must find
    # it gone, not have the real launcher started for it.
    pet = PetSession(pimsel, bus_config=os.path.join(FAKES, "fakebus.conf"))
    fake = None
    try:
        pet.start_bus()
        fake = subprocess.Popen(["/usr/bin/python3", os.path.join(FAKES, "fake_a11y_bus.py"),
                                 "true"], env=pet.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if "ready" not in fake.stdout.readline():
            raise Skip("the accessibility bus stand-in did not start (python3-gi missing?)")
        pet.start()
        wait_until(lambda: "Accessibility access: true" in pet.log(), 5,
                   "the start-up trust check seeing the accessibility bus")
        start_typing(pet, frames, within_s=5)

        if how == "gone":
            fake.kill()
            fake.wait()
        else:
            # A call of the test's own marks where the questions asked of the stopped bus begin.
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                            "--object-path", "/org/a11y/bus", "--method",
                            "org.a11y.Bus.GetAddress"], env=pet.env, check=True,
                           capture_output=True, timeout=5)
            fake.send_signal(signal.SIGSTOP)
        asked = time.monotonic()
        stills = []
        # A stopped bus is asked once and then left alone: the second double tap must not wait
        # for it either.
        for attempt in range(1 if how == "gone" else 2):
            for _ in range(2):  # a double tap on the pet's body asks for dictation
                pet.click(10, 8)
                time.sleep(0.05)
            stills.append(longest_still(pet, 3.0))
            wait_until(lambda: pet.log().count("dictation: no Accessibility access yet") > attempt,
                       2, "the dictation attempt finding no accessibility")
            if stills[-1] > LONGEST_STILL_S:
                raise Failure("the picture stood still for %.1f s after double tap %d"
                              % (stills[-1], attempt + 1))
        if how == "stopped":
            # Woken, the bus answers what was queued for it: one question, not one a double tap.
            fake.send_signal(signal.SIGCONT)
            time.sleep(1.0)
            fake.kill()
            said = fake.communicate()[0]
            asked_stopped = said.split("call GetAddress", 1)[-1].count("get IsEnabled")
            if asked_stopped != 1:
                raise Failure("the stopped bus was asked %d times, not once" % asked_stopped)
        if not pet.alive():
            raise Failure("the pet ended: " + pet.stderr().strip())
        if pet.signal("done") != 0:
            raise Failure("pimsel --signal done failed")
        pet.wait_for(frames["laptopAway"], "the laptop put away after the double tap", 3)
        repeats = repeated_lines(pet.stderr())
        if repeats:
            raise Failure("said more than once: %r" % repeats)
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return ("trusted at start; after the bus %s a double tap got 'no access' and the "
                "picture stood still at most %s s (%.1f s watched)"
                % ("vanished" if how == "gone" else "stopped",
                   " and ".join("%.2f" % still for still in stills), time.monotonic() - asked))
    finally:
        if fake and fake.poll() is None:
            fake.kill()
            fake.wait()
        pet.close()


def unprivileged_user():
    """Who to run the pet as so that mode bits hold: ourselves, or nobody when we are root."""
    if os.geteuid() != 0:
        return None
    probe = subprocess.run(["setpriv", "--reuid=%d" % NOBODY[0], "--regid=%d" % NOBODY[1],
                            "--clear-groups", "true"], capture_output=True)
    if probe.returncode != 0:
        raise Skip("running as root and setpriv cannot switch to uid %d: %s"
                   % (NOBODY[0], probe.stderr.decode(errors="replace").strip()))
    return NOBODY


def process_uid(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("Uid:"):
                return int(line.split()[2])  # effective
    return None


# The log's folder cannot be written: the pet runs as if nothing were wrong.
def read_only_log(pimsel, frames):
    user = unprivileged_user()
    pet = PetSession(pimsel, run_as=user)
    watch = None
    try:
        log_folder = os.path.dirname(pet.log_path)
        os.mkdir(log_folder)
        if user:
            os.chown(log_folder, *user)
        for folder in (log_folder, pet.state_home):
            os.chmod(folder, 0o555)
        pet.start_bus()
        watch = FolderWatch(pet.work, ignored=session_noise(pet) | {pet.stderr_path,
                                                                    pet.status_path})
        started = time.monotonic()
        pet.start()
        first = first_frame(pet, frames, started)
        if user and process_uid(pet.pid) != user[0]:  # root would write anyway
            raise Failure("the pet does not run as uid %d" % user[0])
        start_typing(pet, frames)
        still = longest_still(pet, 2.5)  # the birthday search, which logs, runs meanwhile
        if still > LONGEST_STILL_S:
            raise Failure("the picture stood still for %.1f s" % still)
        if pet.signal("done") != 0:
            raise Failure("pimsel --signal done failed")
        pet.wait_for(frames["laptopAway"], "the laptop put away", 3)
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        if os.listdir(log_folder):
            raise Failure("the read-only log folder now holds %s" % os.listdir(log_folder))
        written = watch.paths_with(FolderWatch.CHANGES)
        if written:
            raise Failure("written although the log folder is read-only: %s" % sorted(written))
        repeats = repeated_lines(pet.stderr())
        if repeats:
            raise Failure("said more than once: %r" % repeats)
        return "as %s: first frame %.2f s, typed, answered done, wrote nothing" % (
            "uid %d" % user[0] if user else "ourselves", first)
    finally:
        if watch:
            watch.close()
        pet.close()


# Every file the limits and birthday readers look at, all made hostile the same way.
def hostile_files(pet):
    claude = os.path.join(pet.home, ".claude")
    return {
        "limits file": os.path.join(claude, "pimsel-limits.json"),
        "limit-hit note": os.path.join(claude, "pimsel-limit-hit.json"),
        "desktop usage history": os.path.join(pet.config_home, "Claude",
                                              "plan-usage-history.json"),
        "birthday file": os.path.join(claude, "pimsel-birthday.txt"),
        "memory notes": os.path.join(claude, "CLAUDE.md"),
        "project memory": os.path.join(claude, "projects", "-home-me-work", "memory",
                                       "people.md"),
    }


def make_fifo(path):
    os.mkfifo(path, 0o644)


def make_device(path):
    try:
        os.mknod(path, 0o644 | stat.S_IFCHR, os.makedev(1, 5))  # /dev/zero: endless bytes
    except PermissionError as error:
        raise Skip("cannot create a character device here: %s" % error)


def make_huge(path):
    with open(path, "wb") as data:
        data.truncate(200 * 1000 * 1000)  # sparse, but a regular 200 MB file all the same


def make_junk(path):
    # Random bytes with a birthday line inside: junk is no text, so it must not give one.
    with open("/dev/urandom", "rb") as source, open(path, "wb") as data:
        data.write(b"\x89PNG\r\n\x1a\n" + source.read(128 * 1024) + b"\nbirthday 7/14\n" +
                   source.read(128 * 1024))


FILE_KINDS = {
    # kind: (maker, whether the pet may read from the file at all, whether it must open it).
    # A FIFO or a device is refused from its type alone, before any open; a regular file is
    # opened, then refused by its size or its bytes.
    "fifo": (make_fifo, False, False),
    "device": (make_device, False, False),
    "huge": (make_huge, False, True),
    "junk": (make_junk, True, True),
}


def files(pimsel, frames, kind):
    make, may_read, must_open = FILE_KINDS[kind]
    pet = PetSession(pimsel)
    watch = None
    try:
        paths = hostile_files(pet)
        for path in paths.values():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            make(path)
        before = {path: fingerprint(path) for path in paths.values()}
        pet.start_bus()
        watch = FolderWatch(pet.work, ignored=session_noise(pet) | {pet.stderr_path,
                                                                    pet.status_path})
        started = time.monotonic()
        pet.start()
        first = first_frame(pet, frames, started)
        if first > FIRST_FRAME_S:
            raise Failure("the first frame took %.2f s" % first)
        # The limit-hit note is read when a limit signal comes; the stop sign plays first.
        if pet.signal("limit") != 0:
            raise Failure("pimsel --signal limit failed")
        # The stop sign plays first (about 5 s); the rest is room for a busy machine.
        start_typing(pet, frames, within_s=30)
        wait_until(lambda: "no birthday found" in pet.log(), 5,
                   "the birthday search to end (log: %r)" % pet.log())
        still = longest_still(pet, 2.0)
        if still > LONGEST_STILL_S:
            raise Failure("the picture stood still for %.1f s" % still)
        peak = pet.hwm_kb()
        if peak is None or peak > RESIDENT_BOUND_KB:
            raise Failure("resident memory peaked at %s kB" % peak)
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)

        opened = watch.paths_with(FolderWatch.OPEN)
        missed = [name for name, path in paths.items() if path not in opened]
        if must_open and missed:
            raise Failure("the pet never opened the %s" % ", ".join(missed))
        if not may_read:
            read = [name for name, path in paths.items()
                    if path in watch.paths_with(FolderWatch.ACCESS)]
            if read:
                raise Failure("the pet read from the %s" % ", ".join(read))
        written = writes_outside_log(pet, watch)
        if written:
            raise Failure("the pet wrote %s" % written)
        changed = [name for name, path in paths.items() if fingerprint(path) != before[path]]
        if changed:
            raise Failure("the pet changed the %s" % ", ".join(changed))
        complaints = [line for line in pet.stderr().splitlines()
                      if any(os.path.basename(path) in line for path in paths.values())]
        repeats = repeated_lines(pet.stderr())
        if complaints or repeats:
            raise Failure("said about the files: %r" % (complaints or repeats))
        return "%d files: first frame %.2f s, typed, peak resident %d kB, all left alone" % (
            len(paths), first, peak)
    finally:
        if watch:
            watch.close()
        pet.close()


def start_xvfb():
    """An X server of our own; returns (process, display name)."""
    if not shutil.which("Xvfb"):
        raise Skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "640x480x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        raise Skip("Xvfb did not start")
    return server, ":" + number


def x_client_count(display):
    """How many clients the X server at `display` has, counting the one asking (X-Resource)."""
    xlib, xres = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXRes.so.1")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xres.XResQueryClients.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_void_p)]
    connection = xlib.XOpenDisplay(display.encode())
    if not connection:
        return 0
    try:
        count, clients = ctypes.c_int(0), ctypes.c_void_p()
        if not xres.XResQueryClients(connection, ctypes.byref(count), ctypes.byref(clients)):
            return 0
        xlib.XFree(clients)
        return count.value
    finally:
        xlib.XCloseDisplay(connection)


def answers_work(pet, frames, within_s=3):
    """A type signal gets the laptop out and a done puts it away, each in time."""
    start_typing(pet, frames, within_s)
    if pet.signal("done") != 0:
        raise Failure("pimsel --signal done failed")
    pet.wait_for(frames["laptopAway"], "the laptop put away", within_s)


def tap_with_window(pet):
    """A session's hook that names its terminal's window, then a tap, which tries to bring that
    window forward; the session then ends, leaving the pet at rest."""
    def hook(name):
        subprocess.run(["gdbus", "emit", "--session", "--object-path", "/com/pimsel", "--signal",
                        "com.pimsel." + name, "'tapped'", "1.0", "'toolu_1'", "uint64 4194316"],
                       env=pet.env, check=True, capture_output=True, timeout=10)
    hook("working")
    time.sleep(0.3)
    pet.click(10, 8)
    time.sleep(0.6)  # a single tap acts 0.3 s after the click
    hook("done")


# The terminal pet's idle counter comes from an X server that is killed or stopped under it.
def x_server(pimsel, frames, how):
    server, display = start_xvfb()
    try:
        with PetSession(pimsel, extra_env={"DISPLAY": display}) as pet:
            pet.wait_for(frames["restImage"], "the resting pet", 8)
            answers_work(pet, frames)
            # A server lost before the pet ever connected to it is nothing to report: wait
            # until the pet has chosen the X11 counter and holds its connection (a loaded
            # machine can take seconds to rule the desktop's own idle monitors out).
            wait_until(lambda: "idle time from the X11" in pet.log() and
                       x_client_count(display) >= 2, 30,
                       "the pet to ask the X server for idle time (log: %r)" % pet.log())
            if how == "killed":
                # A tap with a session's window known opens the connection that raises
                # windows; it must outlive the server as well.
                tap_with_window(pet)
                wait_until(lambda: x_client_count(display) >= 3, 10,
                           "the pet to open its window connection")
                server.kill()
                server.wait()
                tap_with_window(pet)
            else:
                server.send_signal(signal.SIGSTOP)
            # At rest the pet asks for the idle time after every idle clip (4 to 10 s of
            # rest, then a move); a killed server is noticed at the first question. A loaded
            # machine (sanitizer builds, tests in parallel) can take much longer to ask.
            patience = 45 if how == "killed" else 15
            idle_until = time.monotonic() + patience
            while time.monotonic() < idle_until:
                if not pet.alive():
                    raise Failure("the pet ended with the X server %s: %s"
                                  % (how, pet.stderr().strip()))
                if how == "killed" and "X server" in pet.stderr():
                    break
                time.sleep(0.2)
            rested = time.monotonic() - (idle_until - patience)
            asked = time.monotonic()
            answers_work(pet, frames)
            took = time.monotonic() - asked
            said = [line for line in pet.stderr().splitlines() if "X server" in line]
            if how == "killed" and len(said) != 1:
                raise Failure("the lost X server was reported %d times: %r" % (len(said), said))
            if how == "stopped":
                server.send_signal(signal.SIGCONT)
            status = pet.stop()
            if status != 0:
                raise Failure("the pet ended with status %d" % status)
            return "%.1f s at rest with the X server %s, then typed and stopped within %.1f s" % (
                rested, how, took)
    finally:
        if server.poll() is None:
            server.send_signal(signal.SIGCONT)
            server.kill()
            server.wait()


# A project's memory holds a hundred sparse 4 MiB notes: the birthday search must not hold
# up the picture.
def memory_notes(pimsel, frames):
    pet = PetSession(pimsel)
    try:
        memory = os.path.join(pet.home, ".claude", "projects", "-home-me-work", "memory")
        os.makedirs(memory)
        for i in range(100):
            with open(os.path.join(memory, "note-%03d.md" % i), "wb") as note:
                note.truncate(4 * 1024 * 1024)
        pet.start()
        pet.wait_for(frames["wave"] | frames["restImage"], "the first frame", 10)
        if pet.signal("type") != 0:
            raise Failure("pimsel --signal type failed")
        # The first probe tick, 1.5 s after start, searches; it used to freeze for seconds.
        during = longest_still(pet, 6.0)
        wait_until(lambda: "no birthday found" in pet.log(), 10, "the birthday search to end")
        after = longest_still(pet, 4.0)
        if during > LONGEST_STILL_S:
            raise Failure("the picture stood still for %.2f s during the search" % during)
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return ("100 notes of 4 MiB: longest still picture %.2f s while searching, %.2f s "
                "after" % (during, after))
    finally:
        pet.close()


# A bus that accepts connections and never answers: the pet must never wait for it.
def hung_bus(pimsel, frames, which):
    pet = PetSession(pimsel)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        hung = os.path.join(pet.work, "hung-bus")
        listener.bind(hung)
        listener.listen(64)
        key = "DBUS_SESSION_BUS_ADDRESS" if which == "session" else "DBUS_SYSTEM_BUS_ADDRESS"
        pet.env[key] = "unix:path=" + hung
        if which == "system":
            pet.start_bus()  # the session bus works, so the pet can be made to type
        started = time.monotonic()
        pet.start()
        first = first_frame(pet, frames, started)
        if which == "system":
            start_typing(pet, frames)
            # The 15-second retry falls inside this time.
            still = longest_still(pet, 17.0)
            if still > LONGEST_STILL_S:
                raise Failure("the picture stood still for %.2f s" % still)
            outcome = "longest still picture over 17 s of typing %.2f s" % still
        else:
            time.sleep(17)
            outcome = "alive after 17 s"
        if not pet.alive():
            raise Failure("the pet ended: " + pet.stderr().strip())
        said = [line for line in pet.stderr().splitlines() if "did not answer" in line]
        if len(said) != 1:
            raise Failure("the hung bus was reported %d times: %r" % (len(said), pet.stderr()))
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return "hung %s bus: first frame %.2f s, %s" % (which, first, outcome)
    finally:
        listener.close()
        pet.close()


# The terminal goes away (SIGHUP) or the user presses Ctrl-\ (SIGQUIT): the terminal is put
# back as it was.
def hangup(pimsel, frames, number):
    pet = PetSession(pimsel)
    try:
        settings = os.path.join(pet.work, "stty")
        pet.start(then="stty -a >%s; sleep 30" % settings)
        pet.wait_for(frames["wave"] | frames["restImage"], "the first frame", 10)
        modes = "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"
        if pet.pane(modes) != "1 1 1 0":
            raise Failure("the pet's own terminal modes are %r" % pet.pane(modes))
        status = pet.stop(number)
        if status != 0:
            raise Failure("the pet ended with status %d: %s" % (status, pet.stderr().strip()))
        wait_until(lambda: os.path.exists(settings) and os.path.getsize(settings) > 0, 3,
                   "the terminal settings after the pet")
        after = pet.pane(modes)
        with open(settings) as text:
            words = text.read().split()
        if after != "0 0 0 1" or "echo" not in words or "icanon" not in words:
            raise Failure("the terminal was left as %r (alternate mouse sgr cursor) with %s"
                          % (after, [w for w in words if w in ("-echo", "-icanon")]))
        return "signal %d: status 0, main screen, no mouse modes, cursor and echo back" % number
    finally:
        pet.close()


# TERM=dumb would print cursor moves and colours as text.
def dumb_terminal(pimsel, frames):
    pet = PetSession(pimsel, extra_env={"TERM": "dumb"})
    try:
        pet.start_bus()
        master, slave = pty.openpty()
        try:
            refused = subprocess.run([pimsel, "--terminal"], stdin=slave, stdout=slave,
                                     stderr=subprocess.PIPE, env=pet.env, timeout=10, text=True)
            lines = refused.stderr.splitlines()
            if refused.returncode != 1 or len(lines) != 1 or "TERM" not in lines[0]:
                raise Failure("--terminal with TERM=dumb: status %d, said %r"
                              % (refused.returncode, refused.stderr))
            automatic = subprocess.Popen([pimsel], stdin=slave, stdout=slave,
                                         stderr=subprocess.PIPE, env=pet.env, text=True)
            time.sleep(2)
            automatic.send_signal(signal.SIGTERM)
            _, said = automatic.communicate(timeout=5)
            os.set_blocking(master, False)
            try:
                shown = os.read(master, 65536)
            except BlockingIOError:
                shown = b""
            if automatic.returncode != 0 or b"\x1b" in shown or "TERM" not in said:
                raise Failure("automatic choice with TERM=dumb: status %d, wrote %r, said %r"
                              % (automatic.returncode, shown[:40], said))
        finally:
            os.close(master)
            os.close(slave)
        return "--terminal refused with %r; the automatic choice drew nothing" % lines[0]
    finally:
        pet.close()


# The kernel's inotify queue overflows while the pet is stopped: 30 000 partial downloads come
# and go, and so does the one the pet carries a box for. Once it runs again the box goes.
def downloads_overflow(pimsel, frames):
    pet = PetSession(pimsel)
    try:
        downloads = os.path.join(pet.home, "Downloads")
        os.makedirs(downloads)
        with open("/proc/sys/fs/inotify/max_queued_events") as limit:
            queued = int(limit.read())
        count = max(30000, queued + 1000)
        pet.start()
        pet.wait_for(frames["restImage"], "the resting pet", 8)
        carried = os.path.join(downloads, "film.iso.part")
        open(carried, "w").close()
        pet.wait_for(frames["boxChunk"], "the box for a partial download", 10)
        os.kill(pet.pid, signal.SIGSTOP)
        try:
            for i in range(count):
                name = os.path.join(downloads, "file-%05d.crdownload" % i)
                open(name, "w").close()
                os.unlink(name)
            os.unlink(carried)
        finally:
            os.kill(pet.pid, signal.SIGCONT)
        continued = time.monotonic()
        pet.wait_for(frames["boxOut"], "the box put away after the queue overflowed", 10)
        took = time.monotonic() - continued
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return ("%d partial files made and removed while stopped (queue holds %d): box put away "
                "%.1f s after continuing" % (count, queued, took))
    finally:
        pet.close()


# A flood of "agents" signals must not queue hours of trips: the pet types soon after it.
def agents_flood(pimsel, frames, signal_flood):
    with PetSession(pimsel) as pet:
        pet.wait_for(frames["restImage"], "the resting pet", 8)
        sent = subprocess.run([signal_flood, "100000", "0", "agents"], env=pet.env,
                              capture_output=True, text=True, timeout=60)
        if sent.returncode != 0:
            raise Failure("the flood was not sent: " + sent.stderr.strip())
        flooded = time.monotonic()
        start_typing(pet, frames, within_s=90)
        took = time.monotonic() - flooded
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return "100 000 agents signals, then typing %.1f s later" % took


SCENARIOS = {
    "session-bus": session_bus,
    "a11y-bus": lambda p, f: a11y_bus(p, f, "gone"),
    "a11y-bus-stopped": lambda p, f: a11y_bus(p, f, "stopped"),
    "read-only-log": read_only_log,
    **{"files-" + kind: (lambda kind: lambda p, f: files(p, f, kind))(kind) for kind in FILE_KINDS},
    "x-killed": lambda p, f: x_server(p, f, "killed"),
    "x-stopped": lambda p, f: x_server(p, f, "stopped"),
    "memory-notes": memory_notes,
    "hung-session-bus": lambda p, f: hung_bus(p, f, "session"),
    "hung-system-bus": lambda p, f: hung_bus(p, f, "system"),
    "sighup": lambda p, f: hangup(p, f, signal.SIGHUP),
    "sigquit": lambda p, f: hangup(p, f, signal.SIGQUIT),
    "term-dumb": dumb_terminal,
    "downloads-overflow": downloads_overflow,
    "agents-flood": lambda p, f: agents_flood(p, f, os.environ["PIMSEL_SIGNAL_FLOOD"]),
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    pimsel, frame_dump, scenario = sys.argv[1:]
    frames = load_frames(frame_dump, ["restImage", "wave", "typingChunk", "laptopAway",
                                      "alert", "boxChunk", "boxOut"])
    began = time.monotonic()
    try:
        outcome = SCENARIOS[scenario](pimsel, frames)
    except Skip as skip:
        print("SKIP %s: %s" % (scenario, skip), file=sys.stderr)
        sys.exit(SKIP)
    except Failure as failure:
        fail("%s: %s" % (scenario, failure))
    print("%s: ok (%.1f s): %s" % (scenario, time.monotonic() - began, outcome))


if __name__ == "__main__":
    main()

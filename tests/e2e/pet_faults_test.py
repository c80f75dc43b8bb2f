#!/usr/bin/python3
"""The whole pet, in a terminal on a private session bus, while the world around it breaks:
the session bus dies and comes back, the accessibility bus vanishes, the log folder is
read-only, and every file the limits and birthday readers look at is a FIFO, a device, a
200 MB file or binary junk. In each the pet keeps animating, answers hook signals, changes
nothing it reads and writes nothing but its log.

usage: pet_faults_test.py PIMSEL FRAME_DUMP SCENARIO
SCENARIO: session-bus | a11y-bus | read-only-log | files-fifo | files-device | files-huge |
          files-junk
Exit status 77 means the scenario cannot run here (said on standard error).
"""

import ctypes
import hashlib
import os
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


def bus_noise(pet):
    """The session bus's own folder and socket, which only dbus-daemon writes."""
    return {pet.bus_path, os.path.join(pet.runtime, "dbus-1")}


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
        status = pet.stop()
        if status != 0:
            raise Failure("the pet ended with status %d" % status)
        return "lost-bus line once, animating throughout, signals back %.1f s after the bus" % took


# The accessibility bus answers at start and is gone when a double tap asks for dictation.
def a11y_bus(pimsel, frames):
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

        fake.kill()
        fake.wait()
        for _ in range(2):  # a double tap on the pet's body asks for dictation
            pet.click(10, 8)
            time.sleep(0.05)
        asked = time.monotonic()
        still = longest_still(pet, 3.0)
        wait_until(lambda: "dictation: no Accessibility access yet" in pet.log(), 2,
                   "the dictation attempt finding no accessibility")
        if still > LONGEST_STILL_S:
            raise Failure("the picture stood still for %.1f s after the double tap" % still)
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
        return ("trusted at start; after the bus vanished a double tap got 'no access' and the "
                "picture never stood still over %.2f s (%.1f s watched)"
                % (still, time.monotonic() - asked))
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
        watch = FolderWatch(pet.work, ignored=bus_noise(pet) | {pet.stderr_path,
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
        watch = FolderWatch(pet.work, ignored=bus_noise(pet) | {pet.stderr_path,
                                                                pet.status_path})
        started = time.monotonic()
        pet.start()
        first = first_frame(pet, frames, started)
        if first > FIRST_FRAME_S:
            raise Failure("the first frame took %.2f s" % first)
        # The limit-hit note is read when a limit signal comes; the stop sign plays first.
        if pet.signal("limit") != 0:
            raise Failure("pimsel --signal limit failed")
        start_typing(pet, frames, within_s=15)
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


SCENARIOS = {
    "session-bus": session_bus,
    "a11y-bus": a11y_bus,
    "read-only-log": read_only_log,
    **{"files-" + kind: (lambda kind: lambda p, f: files(p, f, kind))(kind) for kind in FILE_KINDS},
}


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    pimsel, frame_dump, scenario = sys.argv[1:]
    frames = load_frames(frame_dump, ["restImage", "wave", "typingChunk", "laptopAway",
                                      "alert"])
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
